#include "kelv/executor/thread_pool.h"

#include "base/thread_name.h"


#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace kelv {

struct ThreadPool::State {
    std::mutex mutex;
    std::condition_variable work_ready;
    std::condition_variable idle;
    std::condition_variable timer_changed;
    std::deque<Runnable> queues[3];  // high, medium, low
    std::multimap<Instant, Runnable> delayed;
    size_t running = 0;
    bool stopping = false;

    bool queued() const { return !queues[0].empty() || !queues[1].empty() || !queues[2].empty(); }

    void work() {
        std::unique_lock lock(mutex);
        while (true) {
            work_ready.wait(lock, [&] { return stopping || queued(); });
            if (stopping) return;
            auto& queue = !queues[0].empty() ? queues[0] : !queues[1].empty() ? queues[1] : queues[2];
            Runnable next = std::move(queue.front());
            queue.pop_front();
            ++running;
            lock.unlock();
            next.run();
            lock.lock();
            --running;
            if (running == 0 && !queued()) idle.notify_all();
        }
    }

    void time() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (delayed.empty()) {
                timer_changed.wait(lock);
                continue;
            }
            auto due = delayed.begin()->first;
            if (std::chrono::steady_clock::now() < due) {
                timer_changed.wait_until(lock, due);
                continue;
            }
            auto node = delayed.extract(delayed.begin());
            queues[1].push_back(std::move(node.mapped()));
            work_ready.notify_one();
        }
    }
};

namespace {

size_t queue_index(Priority p) {
    switch (p) {
        case Priority::realtime:
        case Priority::high: return 0;
        case Priority::medium: return 1;
        case Priority::low: return 2;
    }
    return 1;
}

}  // namespace

size_t ThreadPool::default_thread_count() { return std::max<size_t>(2, std::thread::hardware_concurrency()); }

ThreadPool::ThreadPool(size_t threads, std::string_view name) : state_(std::make_shared<State>()) {
    threads = std::max<size_t>(1, threads);
    workers_.reserve(threads);
    std::string prefix(name);
    for (size_t i = 0; i < threads; ++i)
        workers_.emplace_back([state = state_, thread_name = prefix + "-" + std::to_string(i)] {
            vorna::base::set_thread_name(thread_name);
            state->work();
        });
    timer_ = std::thread([state = state_, thread_name = prefix + "-timer"] {
        vorna::base::set_thread_name(thread_name);
        state->time();
    });
}

ThreadPool::~ThreadPool() {
    std::deque<Runnable> dropped[3];
    std::multimap<Instant, Runnable> dropped_delayed;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        for (size_t q = 0; q < 3; ++q) dropped[q].swap(state_->queues[q]);
        dropped_delayed.swap(state_->delayed);
    }
    state_->work_ready.notify_all();
    state_->timer_changed.notify_all();
    state_->idle.notify_all();
    // The last owner may let go of the pool inside one of the pool's own runnables; that
    // thread cannot join itself, so it is left to finish on its own.
    auto self = std::this_thread::get_id();
    for (auto& t : workers_) {
        if (t.get_id() == self) t.detach();
        else t.join();
    }
    if (timer_.get_id() == self) timer_.detach();
    else timer_.join();
}

void ThreadPool::submit(Runnable runnable, Priority priority) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->queues[queue_index(priority)].push_back(std::move(runnable));
    }
    state_->work_ready.notify_one();
}

void ThreadPool::submit_after(Duration delay, Runnable runnable) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->delayed.emplace(std::chrono::steady_clock::now() + delay, std::move(runnable));
    }
    state_->timer_changed.notify_one();
}

void ThreadPool::wait_idle() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->stopping || (state_->running == 0 && !state_->queued()); });
}

}  // namespace kelv
