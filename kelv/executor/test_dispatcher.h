#pragma once
// A deterministic dispatcher for tests: nothing runs on its own. Work queues up until the
// test runs it (run_until_parked), and timers fire only when the virtual clock is advanced.
// Foreground and background work both run on the calling thread, in the order queued.
//
// Given a thread pool, background work runs for real on the pool's workers instead, while
// main-thread work and timers stay deterministic; run_until_parked then also waits for the
// background work in flight.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "kelv/executor/thread_pool.h"
#include "kelv/platform/dispatcher.h"

namespace kelv {

class TestDispatcher : public PlatformDispatcher {
public:
    explicit TestDispatcher(std::shared_ptr<ThreadPool> pool = nullptr);

    bool is_main_thread() override { return std::this_thread::get_id() == main_thread_; }
    void dispatch(Runnable runnable, Priority priority) override;
    std::optional<Runnable> dispatch_on_main_thread(Runnable runnable, Priority priority) override;
    void dispatch_after(Duration delay, Runnable runnable) override;
    void spawn_realtime(std::move_only_function<void()> work) override;
    Instant now() override;

    // Runs queued work (and work it queues) until none is left, waiting for background work
    // on the pool. Answers how many runnables ran on this thread.
    size_t run_until_parked();
    // Runs one queued runnable, main-thread work first. Answers false when none is queued.
    bool tick();
    // Moves the virtual clock forward, firing due timers in order, running work as it goes.
    void advance_clock(Duration by);
    // Queued work, or background work still running on the pool.
    bool has_pending_work();
    size_t pending_timers();
    // After this, main-thread work is refused (the main thread "went away").
    void close_main_thread();
    // Closes the main thread and drops every queued runnable and timer. A coroutine waiting
    // on a timer holds this dispatcher through its resumer while the timer holds the
    // coroutine, so work left queued when a test's platform goes would keep both alive.
    void shut_down();

    // Background work handed to the pool and not yet finished (or dropped).
    struct InFlight {
        std::mutex mutex;
        std::condition_variable changed;
        size_t count = 0;
        uint64_t wakeups = 0;  // main-thread work queued from anywhere
    };

private:
    void wake();
    std::shared_ptr<ThreadPool> pool_;
    std::shared_ptr<InFlight> in_flight_ = std::make_shared<InFlight>();
    std::mutex mutex_;
    std::thread::id main_thread_;
    std::deque<Runnable> foreground_;
    std::deque<Runnable> background_;
    std::multimap<Instant, Runnable> timers_;
    Instant now_;
    bool main_closed_ = false;
};

}  // namespace kelv
