// A store's worker threads, started when the store is first given work. A
// window subscribes to every store when it opens, so a store made eagerly
// would keep its threads (their stacks and allocator heaps) in a window that
// shows no picture, video or application at all.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "kelv/executor/thread_pool.h"

namespace vorna::ui {

class OnDemandPool {
public:
    OnDemandPool(std::size_t threads, std::string name) : threads_(threads < 1 ? 1 : threads), name_(std::move(name)) {}

    // The pool, its threads started on the first call.
    kelv::ThreadPool& get() {
        std::lock_guard lock(mutex_);
        if (!pool_) pool_.emplace(threads_, name_);
        return *pool_;
    }
    // How many workers it has or will have.
    std::size_t thread_count() const { return threads_; }
    // Blocks until its work is done; nothing to wait for before it started.
    void wait_idle() {
        kelv::ThreadPool* pool = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (pool_) pool = &*pool_;
        }
        // Made once and kept until this goes: safe to use outside the lock.
        if (pool != nullptr) pool->wait_idle();
    }

private:
    const std::size_t threads_;
    const std::string name_;
    std::mutex mutex_;
    std::optional<kelv::ThreadPool> pool_;
};

} // namespace vorna::ui
