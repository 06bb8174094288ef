// Marks one playback as over, and lets the next playback wait until every
// earlier one of its chain has let go of the sound output.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vorna::platform {

class StopToken {
public:
    using Ptr = std::shared_ptr<StopToken>;

    // A fresh token linked to the playback before it (none for the first).
    static Ptr new_linked(Ptr previous);

    // Marks the playback over and wakes every waiter. A gentle cancel leaves
    // a playback that has begun alone; its own threads end it.
    static void cancel(const Ptr& token, bool force);
    // Begins the playback: false when the token was cancelled already.
    static bool begin(const Ptr& token);
    // Whether the chain from this token on is over.
    static bool predecessors_finished(const Ptr& first);
    // Waits until every earlier playback is over: false at the deadline or
    // when give_up is set, which is checked at least every 20 ms.
    static bool wait_previous(const Ptr& token, std::chrono::steady_clock::time_point deadline,
                              const std::atomic<bool>& give_up);

    bool cancelled() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Ptr pending_;  // an earlier playback still running when this one was cancelled
    Ptr previous_; // the playback before this one, until this one is cancelled
    bool cancelled_ = false;
    bool started_ = false;
};

} // namespace vorna::platform
