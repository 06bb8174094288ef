#pragma once
// Tasks: handles to work that finishes later. A Task can be awaited (co_await), detached
// (runs to the end on its own), cancelled or dropped. Dropping cancels: background work
// that has not started never runs, background work that is running sees a stop request on
// its std::stop_token, and a coroutine is destroyed at its current suspension point, which
// drops (and so cancels) whatever tasks it was awaiting or holding.
//
// Coroutines returning Task<T> start suspended; an executor's spawn starts them, and
// co_await of an unstarted Task runs it inline in the awaiting coroutine. Coroutine
// frames live and resume on the thread of the executor that spawned them (the main
// thread for the foreground executor); background work is plain closures.
//
// A coroutine lambda is handed to spawn uncalled, which keeps it alive with its task. Called
// in place (`[x]() -> Task<T> {...}()`) its captures live only to the end of the statement,
// and inside a co_await expression g++ 12 destroys them twice; see ClosureTask below.

#include <atomic>
#include <coroutine>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "kelv/platform/dispatcher.h"

namespace kelv {

template <class T>
class Task;

namespace detail {

// Where resumed coroutines run.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void schedule(Runnable runnable) = 0;
};

// The state every task shares with whatever will complete or resume it.
struct TaskStateBase {
    std::mutex mutex;
    bool done = false;
    std::stop_source stop;  // stopped by the cancel; what background work watches
    std::move_only_function<void()> waiter;  // run once when done

    // Coroutine tasks: the frame this state owns, and whether it is executing now.
    std::coroutine_handle<> frame;
    bool running = false;
    std::shared_ptr<Scheduler> scheduler;

    virtual ~TaskStateBase() { destroy_frame(); }

    void destroy_frame() {
        if (frame) {
            auto f = std::exchange(frame, {});
            f.destroy();
        }
    }

    bool cancelled() const { return stop.stop_requested(); }

    void cancel() {
        stop.request_stop();
        // Dropped after the lock: the waiter may hold the last reference to a coroutine whose
        // destruction cancels this very task again.
        std::move_only_function<void()> dropped;
        {
            std::lock_guard lock(mutex);
            dropped = std::move(waiter);
        }
        if (frame && !running) destroy_frame();
    }

    // Registers `w` to run when the task is done; answers false (and drops w) when it already is.
    bool set_waiter(std::move_only_function<void()> w) {
        std::lock_guard lock(mutex);
        if (done) return false;
        waiter = std::move(w);
        return true;
    }
};

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct TaskState : TaskStateBase {
    std::optional<Stored<T>> value;

    // Stores the result and wakes the awaiter. Safe from any thread; a cancelled task drops it.
    void complete(Stored<T> v) {
        std::move_only_function<void()> w;
        {
            std::lock_guard lock(mutex);
            if (done || cancelled()) return;
            value.emplace(std::move(v));
            done = true;
            w = std::move(waiter);
        }
        if (w) w();
    }
};

// The coroutine context of the running thread: which root task is executing and where its
// coroutines resume. Set while a task frame runs.
struct Context {
    std::shared_ptr<TaskStateBase> root;
    std::shared_ptr<Scheduler> scheduler;
};
Context& current_context();

// Resumes `handle` later on the scheduler of the current context, as long as its root task
// lives. What suspended coroutines give to channels, timers and other tasks.
std::move_only_function<void()> make_resumer(std::coroutine_handle<> handle);

// Runs (or resumes) a root task's frame on this thread.
void run_root(const std::shared_ptr<TaskStateBase>& root, std::coroutine_handle<> handle);

// Starts an unstarted coroutine task as a root on `scheduler`.
void start_root(std::shared_ptr<TaskStateBase> state, std::shared_ptr<Scheduler> scheduler);

template <class T>
struct PromiseBase {
    TaskState<T>* state = nullptr;  // the state owns the frame, so it outlives the promise
    std::coroutine_handle<> continuation;  // an inline awaiter to transfer to at the end

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto& promise = h.promise();
            auto* state = promise.state;
            auto next = promise.continuation;
            std::move_only_function<void()> w;
            {
                std::lock_guard lock(state->mutex);
                state->done = !state->cancelled();
                if (state->done) w = std::move(state->waiter);
            }
            // The result lives in the state, so the frame can go now.
            state->frame = {};
            h.destroy();
            if (next) return next;
            if (w) w();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }
};

template <class T>
struct TaskPromiseCommon : PromiseBase<T> {
    Task<T> get_return_object();
};

template <class T>
struct TaskPromise : TaskPromiseCommon<T> {
    template <class U>
    void return_value(U&& v) { this->state->value.emplace(std::forward<U>(v)); }
};

template <>
struct TaskPromise<void> : TaskPromiseCommon<void> {
    void return_void() { this->state->value.emplace(); }
};

}  // namespace detail

struct Cancelled {
    friend bool operator==(Cancelled, Cancelled) = default;
};

// Discarding a Task cancels its work at once, so a dropped one is almost always a mistake:
// keep it, await it or detach it.
template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}
    Task(Task&& o) noexcept : state_(std::move(o.state_)) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            state_ = std::move(o.state_);
        }
        return *this;
    }
    ~Task() { reset(); }

    // A task that has already finished with `value`.
    template <class U = T>
        requires(!std::is_void_v<U>)
    static Task ready(U value) {
        auto s = std::make_shared<detail::TaskState<T>>();
        s->complete(std::move(value));
        return Task(s);
    }
    static Task ready()
        requires std::is_void_v<T>
    {
        auto s = std::make_shared<detail::TaskState<T>>();
        s->complete({});
        return Task(s);
    }

    bool valid() const { return state_ != nullptr; }
    // Cancels the work as dropping would, keeping the handle; a task not finished by then
    // never becomes ready.
    void cancel() {
        if (state_) state_->cancel();
    }
    bool is_ready() const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    // The result of a finished task (once). Calling it before the task is ready is a bug.
    T get() {
        if (!is_ready()) std::abort();
        if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
    }
    // Lets the task run to its end without anyone waiting for it.
    void detach() {
        if (!state_) return;
        if (state_->frame && !state_->scheduler) {
            // An unstarted coroutine: start it where the caller runs.
            auto& cx = detail::current_context();
            if (!cx.scheduler) std::abort();
            detail::start_root(state_, cx.scheduler);
        }
        state_.reset();
    }

    // co_await support.
    bool await_ready() const { return is_ready(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) {
        auto& s = *state_;
        if (s.frame && !s.scheduler) {
            // Unstarted coroutine: run it inline, then come back to the awaiting coroutine.
            s.scheduler = detail::current_context().scheduler;
            auto child = std::coroutine_handle<promise_type>::from_address(s.frame.address());
            child.promise().continuation = awaiting;
            return s.frame;
        }
        if (!s.set_waiter(detail::make_resumer(awaiting))) return awaiting;
        return std::noop_coroutine();
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
    }

    std::shared_ptr<detail::TaskState<T>> const& state() const { return state_; }

private:
    void reset() {
        if (state_) {
            state_->cancel();
            state_.reset();
        }
    }
    std::shared_ptr<detail::TaskState<T>> state_;
};

// A task whose work is a closure that owns what it captures (a string, a descriptor, a
// shared pointer): await it by name, never in place.
//   auto reading = background.spawn([fd = std::move(fd)] { return read_all(fd); });
//   auto text = co_await reading;
// g++ 12 gets a closure with such captures wrong when it is written inside a co_await
// expression: it builds the captures once, copies them bit for bit into the closure, and
// destroys both, so whatever they own is freed or closed twice. Awaiting the spawned task
// in place is how such a closure ends up there, so that does not compile; a closure of
// references and plain values (trivially copyable) is unaffected and its task is a plain
// Task. Everything else a Task does, this does, and it converts to one.
template <class T>
class [[nodiscard]] ClosureTask : public Task<T> {
public:
    using Task<T>::Task;
    explicit ClosureTask(Task<T>&& task) : Task<T>(std::move(task)) {}

    // Awaits the named task itself (an awaiter by reference: GCC would copy a returned Task&).
    struct ByName {
        Task<T>& task;
        bool await_ready() const { return task.await_ready(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) { return task.await_suspend(awaiting); }
        T await_resume() { return task.await_resume(); }
    };
    ByName operator co_await() & { return {*this}; }
    // Name the task first (see above): in place, g++ 12 destroys the closure's captures twice.
    void operator co_await() && = delete;
};

namespace detail {

// Work whose closure needs ClosureTask: one that owns something it captured.
template <class F>
concept OwningClosure = !std::is_trivially_copyable_v<F>;

}  // namespace detail

template <class T>
Task<T> detail::TaskPromiseCommon<T>::get_return_object() {
    auto state = std::make_shared<TaskState<T>>();
    state->frame = std::coroutine_handle<TaskPromise<T>>::from_promise(static_cast<TaskPromise<T>&>(*this));
    this->state = state.get();
    return Task<T>(std::move(state));
}

namespace detail {

// Keeps a coroutine lambda alive in this coroutine's frame while the task it makes runs.
template <class F>
auto own_callable(F f) -> std::invoke_result_t<F&> {
    if constexpr (std::is_void_v<decltype(std::declval<std::invoke_result_t<F&>>().await_resume())>) {
        co_await f();
    } else {
        co_return co_await f();
    }
}

}  // namespace detail

}  // namespace kelv
