// Pausing and stopping a running copy between two of its steps (one chunk of
// a file's bytes, one file, the comparison with the source). A copy asks
// `go_on` at each such point: it waits there while paused and gives false
// once stopped. The user's side may be any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vorna::core {

class CopySteer {
  public:
    void set_paused(bool paused);
    void stop();
    bool stopped() const;
    // Paused, and every step of the copy that was under way has reached the
    // point where it waits: nothing moves.
    bool halted() const;
    // Called (on the copy's thread) whenever `halted` may have changed.
    void on_change(std::function<void()> changed);
    // Marked by the copy once its result is in place: what follows (a
    // move's original going to the Trash) runs to its end, a stop or not.
    void commit() const { committed_ = true; }
    bool committed() const { return committed_; }

    // False once stopped; waits while paused and not stopped. Asked
    // outside a step.
    bool go_on() const { return wait_unless_stopped(false); }

    // Marks a step under way for as long as it lives, so that `halted` waits for it.
    class Step {
      public:
        explicit Step(const CopySteer* steer);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        // `go_on` from within this step, which does not count as under way while it waits.
        bool go_on() const { return steer_ == nullptr || steer_->wait_unless_stopped(true); }

      private:
        const CopySteer* steer_;
    };

  private:
    bool wait_unless_stopped(bool in_step) const;
    void changed(std::unique_lock<std::mutex>& lock) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    bool paused_ = false;
    bool stopped_ = false;
    mutable std::uint32_t busy_ = 0; // steps under way and not waiting
    mutable std::atomic<bool> committed_{false};
    std::function<void()> on_change_;
};

// The point between two steps of a copy without a steer always goes on.
inline bool go_on(const CopySteer* steer) { return steer == nullptr || steer->go_on(); }

} // namespace vorna::core
