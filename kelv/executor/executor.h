#pragma once
// The two executors the app hands out. Both are cheap handles over the platform dispatcher.
//   foreground: coroutines on the main thread (views' async work, timers that update views);
//   background: closures on the worker pool (blocking work), whose results are awaited.
//
// Long background work takes a std::stop_token and checks it as it goes, so that dropping
// its task (or the view task awaiting it) ends the work at once:
//   auto listing = app.background().spawn([path](std::stop_token stop) {
//       Rows rows;
//       for (auto& entry : read_entries(path)) {
//           if (stop.stop_requested()) break;  // the result of a dropped task is discarded
//           rows.push_back(entry);
//       }
//       return rows;
//   });
// Blocking waits can wake on the same request: std::condition_variable_any takes the token,
// and a std::stop_callback can close what a system call is blocked on.

#include <concepts>
#include <memory>
#include <stop_token>
#include <type_traits>

#include "kelv/executor/main_thread.h"
#include "kelv/executor/task.h"
#include "kelv/platform/dispatcher.h"

namespace kelv {

namespace detail {

// What a background closure yields: work(stop_token) or work().
template <class F>
struct WorkResult {
    using type = std::invoke_result_t<F&>;
};
template <class F>
    requires std::invocable<F&, std::stop_token>
struct WorkResult<F> {
    using type = std::invoke_result_t<F&, std::stop_token>;
};

template <class F>
concept BackgroundWork = std::invocable<F&, std::stop_token> || std::invocable<F&>;

}  // namespace detail

class ForegroundExecutor {
public:
    explicit ForegroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher);

    // Starts a coroutine task on the main thread; it runs from the next turn of the loop.
    template <class T>
    Task<T> spawn(Task<T> task) {
        check_main_thread(*dispatcher_, "spawning a foreground task");
        if (task.state() && task.state()->frame && !task.state()->scheduler)
            detail::start_root(task.state(), scheduler_);
        return task;
    }
    // Calls `make_task` (a coroutine function without arguments, typically a lambda) and starts
    // its task. The lambda is kept alive with the task, so its captures stay valid. A lambda
    // that owns its captures gives a ClosureTask (await it by name).
    template <class F>
        requires std::is_invocable_v<F&>
    auto spawn(F make_task) {
        auto task = spawn(detail::own_callable(std::move(make_task)));
        if constexpr (detail::OwningClosure<F>)
            return ClosureTask(std::move(task));
        else
            return task;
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

    // Runs `work` on a worker thread; the task yields its result. `work` may take a
    // std::stop_token, which is stopped when the task is cancelled or dropped (directly, or
    // with the coroutine that holds it). Dropping the task before the work starts means it
    // never runs; a result that arrives after the drop is discarded. Work that owns its
    // captures gives a ClosureTask (await it by name).
    template <detail::BackgroundWork F>
    auto spawn(F work, Priority priority = Priority::medium) {
        using R = typename detail::WorkResult<F>::type;
        auto state = std::make_shared<detail::TaskState<R>>();
        dispatcher_->dispatch(Runnable([state, work = std::move(work)]() mutable {
                                  if (state->cancelled()) return;
                                  auto call = [&]() -> R {
                                      if constexpr (std::invocable<F&, std::stop_token>)
                                          return work(state->stop.get_token());
                                      else
                                          return work();
                                  };
                                  if constexpr (std::is_void_v<R>) {
                                      call();
                                      state->complete({});
                                  } else {
                                      state->complete(call());
                                  }
                              }),
                              priority);
        if constexpr (detail::OwningClosure<F>)
            return ClosureTask<R>(state);
        else
            return Task<R>(state);
    }

    Task<void> timer(Duration delay) const;
    Instant now() const { return dispatcher_->now(); }
    const std::shared_ptr<PlatformDispatcher>& dispatcher() const { return dispatcher_; }

private:
    std::shared_ptr<PlatformDispatcher> dispatcher_;
};

}  // namespace kelv
