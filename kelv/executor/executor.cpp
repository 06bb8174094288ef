#include "kelv/executor/executor.h"

#include <thread>

namespace kelv {

namespace detail {

namespace {

class MainThreadScheduler : public Scheduler {
public:
    explicit MainThreadScheduler(std::shared_ptr<PlatformDispatcher> d) : dispatcher_(std::move(d)) {}
    void schedule(Runnable runnable) override {
        // A refused runnable is dropped: the main thread is gone and with it the tasks.
        (void)dispatcher_->dispatch_on_main_thread(std::move(runnable), Priority::medium);
    }

private:
    std::shared_ptr<PlatformDispatcher> dispatcher_;
};

}  // namespace

Context& current_context() {
    thread_local Context context;
    return context;
}

std::move_only_function<void()> make_resumer(std::coroutine_handle<> handle) {
    auto cx = current_context();
    if (!cx.root || !cx.scheduler) std::abort();  // awaiting outside of a spawned task
    return [root = cx.root, scheduler = cx.scheduler, handle]() {
        scheduler->schedule(Runnable([root, handle] {
            if (root->cancelled() || !root->frame) return;
            run_root(root, handle);
        }));
    };
}

void run_root(const std::shared_ptr<TaskStateBase>& root, std::coroutine_handle<> handle) {
    auto saved = std::exchange(current_context(), Context{root, root->scheduler});
    root->running = true;
    handle.resume();
    root->running = false;
    if (root->cancelled() && root->frame) root->destroy_frame();
    current_context() = std::move(saved);
}

void start_root(std::shared_ptr<TaskStateBase> state, std::shared_ptr<Scheduler> scheduler) {
    state->scheduler = scheduler;
    scheduler->schedule(Runnable([state] {
        if (state->cancelled() || !state->frame) return;
        run_root(state, state->frame);
    }));
}

}  // namespace detail

ForegroundExecutor::ForegroundExecutor(std::shared_ptr<PlatformDispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)), scheduler_(std::make_shared<detail::MainThreadScheduler>(dispatcher_)) {}

void ForegroundExecutor::post(std::move_only_function<void()> work, Priority priority) const {
    (void)dispatcher_->dispatch_on_main_thread(Runnable(std::move(work)), priority);
}

namespace {

// Completes the timer's task when it fires. Dropped unfired on the thread that set it (a
// test's dispatcher going first), it cancels the task instead: the coroutine waiting on it
// holds the task and the task's waiter holds that coroutine, so neither would ever be
// freed. Dropped on another thread (a timer thread ending), it lets go without cancelling,
// as a coroutine is destroyed only on the thread it runs on.
class TimerFiring {
public:
    explicit TimerFiring(std::shared_ptr<detail::TaskState<void>> state)
        : state_(std::move(state)), setter_(std::this_thread::get_id()) {}
    TimerFiring(TimerFiring&&) noexcept = default;
    TimerFiring& operator=(TimerFiring&&) = delete;
    ~TimerFiring() {
        if (state_ && std::this_thread::get_id() == setter_) state_->cancel();
    }
    void operator()() { std::exchange(state_, nullptr)->complete({}); }

private:
    std::shared_ptr<detail::TaskState<void>> state_;
    std::thread::id setter_;
};

Task<void> make_timer(PlatformDispatcher& dispatcher, Duration delay) {
    auto state = std::make_shared<detail::TaskState<void>>();
    dispatcher.dispatch_after(delay, Runnable(TimerFiring(state)));
    return Task<void>(state);
}

}  // namespace

Task<void> ForegroundExecutor::timer(Duration delay) const { return make_timer(*dispatcher_, delay); }
Task<void> BackgroundExecutor::timer(Duration delay) const { return make_timer(*dispatcher_, delay); }

}  // namespace kelv
