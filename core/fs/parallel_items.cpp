#include "core/fs/parallel_items.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/thread_name.h"

namespace vorna::core {

namespace {

// Handing an item to another thread costs about as much as copying one small
// file, so even two items get two workers. Not bound to the number of cores:
// the workers mostly wait on the kernel (folder locks, the disk), and four
// beat two on a two-core machine too.
constexpr unsigned max_workers = 4;

// Threads kept for the whole process; more start only while every kept one
// is busy, up to this many (several lists may be worked on at once).
constexpr std::size_t max_pool_threads = 32;

} // namespace

// One call's shared state. Helpers join while the call is open and not yet
// full; the caller closes it after its own share and waits for the joined
// helpers, so nothing touches `work` after the call returns. A helper that
// comes late finds the call closed and leaves at once.
struct ItemsCall {
    ItemsCall(std::size_t count_in, unsigned workers_in,
              const std::function<FsResult<bool>(unsigned, std::size_t)>& work_in)
        : count(count_in), workers(workers_in), work(&work_in) {}

    const std::size_t count;
    const unsigned workers;
    const std::function<FsResult<bool>(unsigned, std::size_t)>* work;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};

    std::mutex lock;
    std::condition_variable helpers_done;
    unsigned joined = 1; // the caller is worker 0
    unsigned active = 0;
    bool closed = false;
    std::size_t stopped_at = std::numeric_limits<std::size_t>::max();
    std::optional<FsResult<bool>> answer;

    void run(unsigned worker) {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t index = next.fetch_add(1);
            if (index >= count) return;
            FsResult<bool> result = (*work)(worker, index);
            if (result && *result) continue;
            stop = true;
            const std::scoped_lock guard(lock);
            if (index < stopped_at) {
                stopped_at = index;
                answer = std::move(result);
            }
        }
    }

    void help() {
        unsigned worker = 0;
        {
            const std::scoped_lock guard(lock);
            if (closed || joined >= workers) return;
            worker = joined++;
            ++active;
        }
        run(worker);
        const std::scoped_lock guard(lock);
        if (--active == 0) helpers_done.notify_all();
    }

    void close_and_wait() {
        std::unique_lock guard(lock);
        closed = true;
        helpers_done.wait(guard, [&] { return active == 0; });
    }
};

namespace {

// The kept threads and the calls waiting for help, oldest first.
class HelperPool {
  public:
    explicit HelperPool(HelperPool* left_behind = nullptr) : left_behind_(left_behind) {}

    // A child forked while a kept thread holds the lock would wait for it
    // forever; fork waits for the lock instead.
    void before_fork() { lock_.lock(); }
    void after_fork_in_parent() { lock_.unlock(); }

    void ask_help(const std::shared_ptr<ItemsCall>& call, unsigned helpers) {
        const std::scoped_lock guard(lock_);
        for (unsigned i = 0; i < helpers; ++i)
            waiting_.push_back(call);
        while (idle_ < waiting_.size() && threads_ < max_pool_threads) {
            // A thread the system refuses leaves the work to those there are.
            try {
                std::thread(&HelperPool::serve, this).detach();
            } catch (const std::system_error&) {
                break;
            }
            ++threads_;
            ++idle_;
        }
        wake_.notify_all();
    }

  private:
    [[noreturn]] void serve() {
        // Its own name, not the one of the thread that first asked for help:
        // it serves every caller after that one.
        base::set_thread_name("vorna-helper");
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return !waiting_.empty(); });
            std::shared_ptr<ItemsCall> call = std::move(waiting_.front());
            waiting_.pop_front();
            --idle_;
            guard.unlock();
            call->help();
            call.reset();
            guard.lock();
            ++idle_;
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<ItemsCall>> waiting_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    // The pool of the parent process, kept reachable in a forked child.
    [[maybe_unused]] HelperPool* left_behind_;
};

// Never destroyed: its threads live as long as the process.
HelperPool* kept_pool = nullptr;
std::once_flag kept_pool_made;

HelperPool& helper_pool() {
    std::call_once(kept_pool_made, [] {
        kept_pool = new HelperPool;
        // A forked child has none of the kept threads, and the parent's lock
        // and condition hold the state of threads it does not have: the child
        // starts a pool of its own.
        ::pthread_atfork([] { kept_pool->before_fork(); }, [] { kept_pool->after_fork_in_parent(); },
                         [] { kept_pool = new HelperPool(kept_pool); });
    });
    return *kept_pool;
}

} // namespace

HelperCrew::HelperCrew(std::function<void(unsigned)> help) : help_(std::move(help)) {
    // Each helper takes one index and runs help once; a helper that runs out
    // of indices leaves.
    work_ = [this](unsigned worker, std::size_t) -> FsResult<bool> {
        help_(worker);
        return true;
    };
}

HelperCrew::~HelperCrew() { finish(); }

void HelperCrew::start(unsigned helpers) {
    if (call_ || helpers == 0) return;
    call_ = std::make_shared<ItemsCall>(helpers, helpers + 1, work_);
    helper_pool().ask_help(call_, helpers);
}

void HelperCrew::finish() {
    if (call_) call_->close_and_wait();
}

std::function<void(std::size_t, const std::function<void(std::size_t)>&)> spread_over_kept_threads() {
    return [](std::size_t count, const std::function<void(std::size_t)>& work) {
        (void)check_items_in_parallel(count, parallel_worker_count(count), [&](unsigned, std::size_t item) -> FsResult<bool> {
            work(item);
            return true;
        });
    };
}

unsigned parallel_worker_count(std::size_t count) {
    return static_cast<unsigned>(std::clamp<std::size_t>(count, 1, max_workers));
}

FsResult<bool> check_items_in_parallel(std::size_t count, unsigned workers,
                                       const std::function<FsResult<bool>(unsigned, std::size_t)>& work) {
    // No more workers than items; the calling thread is worker 0 and works
    // through the whole list itself when no helper is free.
    const auto used = static_cast<unsigned>(std::min<std::size_t>(workers, count));
    auto call = std::make_shared<ItemsCall>(count, std::max(used, 1u), work);
    if (used > 1) helper_pool().ask_help(call, used - 1);
    call->run(0);
    call->close_and_wait();
    if (call->answer) return std::move(*call->answer);
    return true;
}

} // namespace vorna::core
