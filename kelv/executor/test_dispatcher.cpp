#include "kelv/executor/test_dispatcher.h"

namespace kelv {

namespace {

// Counts one runnable on the pool until it has run or was dropped unrun.
class InFlightMark {
public:
    explicit InFlightMark(std::shared_ptr<TestDispatcher::InFlight> f) : in_flight_(std::move(f)) {
        std::lock_guard lock(in_flight_->mutex);
        ++in_flight_->count;
    }
    InFlightMark(InFlightMark&& other) noexcept : in_flight_(std::move(other.in_flight_)) {}
    InFlightMark& operator=(InFlightMark&&) = delete;
    ~InFlightMark() {
        if (!in_flight_) return;
        {
            std::lock_guard lock(in_flight_->mutex);
            --in_flight_->count;
        }
        in_flight_->changed.notify_all();
    }

private:
    std::shared_ptr<TestDispatcher::InFlight> in_flight_;
};

}  // namespace

TestDispatcher::TestDispatcher(std::shared_ptr<ThreadPool> pool)
    : pool_(std::move(pool)), main_thread_(std::this_thread::get_id()), now_(Instant{} + std::chrono::hours(1)) {}

void TestDispatcher::dispatch(Runnable runnable, Priority priority) {
    if (pool_) {
        pool_->submit(Runnable([mark = InFlightMark(in_flight_), runnable = std::move(runnable)]() mutable {
                          runnable.run();
                      }),
                      priority);
        return;
    }
    std::lock_guard lock(mutex_);
    background_.push_back(std::move(runnable));
}

std::optional<Runnable> TestDispatcher::dispatch_on_main_thread(Runnable runnable, Priority) {
    {
        std::lock_guard lock(mutex_);
        if (main_closed_) return runnable;
        foreground_.push_back(std::move(runnable));
    }
    wake();
    return std::nullopt;
}

void TestDispatcher::wake() {
    {
        std::lock_guard lock(in_flight_->mutex);
        ++in_flight_->wakeups;
    }
    in_flight_->changed.notify_all();
}

void TestDispatcher::dispatch_after(Duration delay, Runnable runnable) {
    {
        std::lock_guard lock(mutex_);
        if (!main_closed_) {
            timers_.emplace(now_ + delay, std::move(runnable));
            return;
        }
    }
    // Timers fire on the main thread: once it is gone, the runnable is dropped here, unlocked.
}

void TestDispatcher::spawn_realtime(std::move_only_function<void()> work) {
    dispatch(Runnable(std::move(work)), Priority::high);
}

Instant TestDispatcher::now() {
    std::lock_guard lock(mutex_);
    return now_;
}

bool TestDispatcher::tick() {
    Runnable next;
    {
        std::lock_guard lock(mutex_);
        auto& queue = !foreground_.empty() ? foreground_ : background_;
        if (queue.empty()) return false;
        next = std::move(queue.front());
        queue.pop_front();
    }
    next.run();
    return true;
}

size_t TestDispatcher::run_until_parked() {
    size_t n = 0;
    while (true) {
        uint64_t seen;
        {
            std::lock_guard lock(in_flight_->mutex);
            seen = in_flight_->wakeups;
        }
        while (tick()) ++n;
        std::unique_lock lock(in_flight_->mutex);
        if (in_flight_->count == 0 && in_flight_->wakeups == seen) return n;
        // Background work is still running: wait until it ends or queues main-thread work.
        in_flight_->changed.wait(lock, [&] { return in_flight_->count == 0 || in_flight_->wakeups != seen; });
    }
}

void TestDispatcher::advance_clock(Duration by) {
    Instant target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + by;
    }
    run_until_parked();
    while (true) {
        Runnable due;
        {
            std::lock_guard lock(mutex_);
            auto it = timers_.begin();
            if (it == timers_.end() || it->first > target) break;
            now_ = std::max(now_, it->first);
            due = std::move(it->second);
            timers_.erase(it);
        }
        due.run();
        run_until_parked();
    }
    std::lock_guard lock(mutex_);
    now_ = target;
}

bool TestDispatcher::has_pending_work() {
    {
        std::lock_guard lock(in_flight_->mutex);
        if (in_flight_->count > 0) return true;
    }
    std::lock_guard lock(mutex_);
    return !foreground_.empty() || !background_.empty();
}

size_t TestDispatcher::pending_timers() {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

void TestDispatcher::close_main_thread() {
    std::deque<Runnable> dropped;
    {
        std::lock_guard lock(mutex_);
        main_closed_ = true;
        dropped.swap(foreground_);
    }
}

void TestDispatcher::shut_down() {
    std::deque<Runnable> foreground;
    std::deque<Runnable> background;
    std::multimap<Instant, Runnable> timers;
    {
        std::lock_guard lock(mutex_);
        main_closed_ = true;
        foreground.swap(foreground_);
        background.swap(background_);
        timers.swap(timers_);
    }
    // Dropped here, unlocked: a dropped coroutine may cancel tasks that call back in.
}

}  // namespace kelv
