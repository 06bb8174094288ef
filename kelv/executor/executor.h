#pragma once
// The two executors the app hands out. Both are cheap handles over the platform dispatcher.
//   foreground: coroutines on the main thread (views' async work, timers that update views);
//   background: closures on the worker pool (blocking work), whose results are awaited.

#include <memory>
#include <type_traits>

#include "kelv/executor/task.h"
#include "kelv/platform/dispatcher.h"

namespace kelv {

class ForegroundExecutor {
public:
    explicit ForegroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher);

    // Starts a coroutine task on the main thread; it runs from the next turn of the loop.
    template <class T>
    Task<T> spawn(Task<T> task) {
        if (task.state() && task.state()->frame && !task.state()->scheduler)
            detail::start_root(task.state(), scheduler_);
        return task;
    }
    // Calls `make_task` (a coroutine function without arguments, typically a lambda) and starts
    // its task. The lambda is kept alive with the task, so its captures stay valid.
    template <class F>
        requires std::is_invocable_v<F&>
    auto spawn(F make_task) {
        return spawn(detail::own_callable(std::move(make_task)));
    }
    // Runs a plain closure on the main thread, later.
    void post(std::move_only_function<void()> work, Priority priority = Priority::medium) const;

    Task<void> timer(Duration delay) const;
    Instant now() const { return dispatcher_->now(); }
    const std::shared_ptr<PlatformDispatcher>& dispatcher() const { return dispatcher_; }

private:
    std::shared_ptr<PlatformDispatcher> dispatcher_;
    std::shared_ptr<detail::Scheduler> scheduler_;
};

class BackgroundExecutor {
public:
    explicit BackgroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

    // Runs `work` on a worker thread; the task yields its result. Dropping the task before
    // the work starts means it never runs; a result that arrives after the drop is discarded.
    template <class F>
    auto spawn(F work, Priority priority = Priority::medium) -> Task<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        auto state = std::make_shared<detail::TaskState<R>>();
        dispatcher_->dispatch(Runnable([state, work = std::move(work)]() mutable {
                                  if (state->cancelled) return;
                                  if constexpr (std::is_void_v<R>) {
                                      work();
                                      state->complete({});
                                  } else {
                                      state->complete(work());
                                  }
                              }),
                              priority);
        return Task<R>(state);
    }

    Task<void> timer(Duration delay) const;
    Instant now() const { return dispatcher_->now(); }
    const std::shared_ptr<PlatformDispatcher>& dispatcher() const { return dispatcher_; }

private:
    std::shared_ptr<PlatformDispatcher> dispatcher_;
};

}  // namespace kelv
