#include "core/fs/parallel_items.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace vorna::core {

namespace {

// Starting a thread costs about as much as copying one small file, so even
// two items get two workers. Not bound to the number of cores: the workers
// mostly wait on the kernel (folder locks, the disk), and four beat two on a
// two-core machine too.
constexpr unsigned max_workers = 4;

} // namespace

unsigned parallel_worker_count(std::size_t count) {
    return static_cast<unsigned>(std::clamp<std::size_t>(count, 1, max_workers));
}

FsResult<bool> check_items_in_parallel(std::size_t count, unsigned workers,
                                       const std::function<FsResult<bool>(unsigned, std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::size_t stopped_at = std::numeric_limits<std::size_t>::max();
    std::optional<FsResult<bool>> answer;

    const auto run = [&](unsigned worker) {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t index = next.fetch_add(1);
            if (index >= count) return;
            FsResult<bool> result = work(worker, index);
            if (result && *result) continue;
            stop = true;
            const std::scoped_lock guard(lock);
            if (index < stopped_at) {
                stopped_at = index;
                answer = std::move(result);
            }
        }
    };

    {
        std::vector<std::jthread> threads;
        // The calling thread is worker 0; no more workers than items.
        const std::size_t used = std::min<std::size_t>(workers, count);
        threads.reserve(used);
        for (unsigned worker = 1; worker < used; ++worker) {
            // A thread the system refuses leaves its share to the others.
            try {
                threads.emplace_back(run, worker);
            } catch (const std::system_error&) {
                break;
            }
        }
        run(0);
    }
    if (answer) return std::move(*answer);
    return true;
}

} // namespace vorna::core
