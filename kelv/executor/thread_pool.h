#pragma once
// kelv's own pool of worker threads, for dispatchers that have none of their own (the test
// platform, a plain program). Work runs in priority order (high before medium before low),
// first in first out within one priority. Delayed work waits on a timer thread and then
// runs on a worker.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kelv/platform/dispatcher.h"

namespace kelv {

class ThreadPool {
public:
    // Starts `threads` workers named "<name>-0", "<name>-1", … (at least one) and the timer
    // thread "<name>-timer".
    explicit ThreadPool(size_t threads = default_thread_count(), std::string_view name = "Worker");
    // Stops the threads. Work still queued or waiting for its delay is dropped unrun.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // One worker per processor, at least two.
    static size_t default_thread_count();

    void submit(Runnable runnable, Priority priority = Priority::medium);
    // Runs `runnable` on a worker once `delay` has passed.
    void submit_after(Duration delay, Runnable runnable);
    // Blocks until no work is queued or running (delayed work that is not yet due aside).
    void wait_idle();
    size_t thread_count() const { return workers_.size(); }

    struct State;

private:
    // Shared with the threads, so a thread that outlives the pool (see the destructor)
    // still has it.
    std::shared_ptr<State> state_;
    std::vector<std::thread> workers_;
    std::thread timer_;
};

}  // namespace kelv
