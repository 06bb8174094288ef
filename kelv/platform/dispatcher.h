#pragma once
// The dispatcher: the platform's side of the executors. The framework never runs work
// itself; every piece of work becomes a Runnable that the dispatcher places on a thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kelv {

// 0 is real-time work, which never goes through the queues (see spawn_realtime).
enum class Priority : uint8_t { realtime = 0, high = 1, medium = 2, low = 3 };

// One unit of work, run once by calling it. Dropping it unrun cancels the work it carries.
class Runnable {
public:
    Runnable() = default;
    explicit Runnable(std::move_only_function<void()> body) : body_(std::move(body)) {}
    void run() {
        auto body = std::move(body_);
        if (body) body();
    }
    explicit operator bool() const { return static_cast<bool>(body_); }

private:
    std::move_only_function<void()> body_;
};

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class PlatformDispatcher {
public:
    virtual ~PlatformDispatcher() = default;

    virtual bool is_main_thread() = 0;
    // Background work on the worker threads.
    virtual void dispatch(Runnable runnable, Priority priority) = 0;
    // Work for the main thread. Gives the runnable back when the main thread takes no more work.
    [[nodiscard]] virtual std::optional<Runnable> dispatch_on_main_thread(Runnable runnable, Priority priority) = 0;
    // Runs the runnable once `delay` has passed, on some background thread of the platform's
    // choosing (a timer thread, or a worker of a pool; a test dispatcher runs it while its
    // clock is advanced). The runnable must not touch main-thread state itself: it posts
    // such work on with dispatch_on_main_thread, as the executors' timers do.
    virtual void dispatch_after(Duration delay, Runnable runnable) = 0;
    [[nodiscard]] virtual std::optional<Runnable> dispatch_on_main_thread_low(Runnable runnable) {
        return dispatch_on_main_thread(std::move(runnable), Priority::low);
    }
    // Starts a detached thread with real-time scheduling that runs `work` once.
    virtual void spawn_realtime(std::move_only_function<void()> work) = 0;
    virtual Instant now() = 0;
};

}  // namespace kelv
