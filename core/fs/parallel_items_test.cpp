#include "core/fs/parallel_items.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(ParallelItems, EveryItemRunsOnceOnAWorkerOfItsOwn) {
    for (const std::size_t count : {0u, 1u, 3u, 500u}) {
        const unsigned workers = parallel_worker_count(count);
        ASSERT_GE(workers, 1u);
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::atomic<int>> busy(workers);
        auto all = check_items_in_parallel(count, workers, [&](unsigned worker, std::size_t index) -> FsResult<bool> {
            EXPECT_LT(worker, workers);
            EXPECT_EQ(busy[worker]++, 0) << "one item at a time per worker";
            ++runs[index];
            --busy[worker];
            return true;
        });
        ASSERT_TRUE(all);
        EXPECT_TRUE(*all);
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << "count " << count << " item " << i;
    }
}

// Whatever the threads' timing, the answer is the one a loop in order gives:
// the lowest index that did not answer true, with every index below it run.
TEST(ParallelItems, TheLowestStoppingItemAnswersAndEveryItemBeforeItRan) {
    struct Case {
        std::set<std::size_t> different; // answer false
        std::set<std::size_t> failing;   // answer an error
        std::size_t expected_index;
        bool expected_error;
    };
    const std::vector<Case> cases{
        {{40}, {}, 40, false},
        {{}, {7}, 7, true},
        {{90, 12}, {300}, 12, false},
        {{250}, {3, 200}, 3, true},
    };
    for (int round = 0; round < 20; ++round) {
        for (const auto& c : cases) {
            std::vector<std::atomic<bool>> ran(400);
            auto answer = check_items_in_parallel(400, 4, [&](unsigned, std::size_t index) -> FsResult<bool> {
                ran[index] = true;
                if (c.failing.contains(index)) return os_fail(static_cast<int>(100 + index));
                if (c.different.contains(index)) return false;
                return true;
            });
            if (c.expected_error) {
                ASSERT_FALSE(answer);
                EXPECT_EQ(answer.error().code, static_cast<int>(100 + c.expected_index));
            } else {
                ASSERT_TRUE(answer);
                EXPECT_FALSE(*answer);
            }
            for (std::size_t i = 0; i <= c.expected_index; ++i) ASSERT_TRUE(ran[i]) << i;
        }
    }
}

// A crew's helpers each run the function once with a worker of their own,
// 1 .. helpers, and finish() returns only once every one of them has returned.
TEST(HelperCrew, EachHelperRunsOnceWithItsOwnWorkerAndFinishWaitsForThem) {
    constexpr unsigned helpers = 3;
    std::mutex lock;
    std::condition_variable changed;
    std::multiset<unsigned> seen;
    bool over = false;
    std::atomic<int> running{0};
    {
        HelperCrew crew([&](unsigned worker) {
            ++running;
            std::unique_lock guard(lock);
            seen.insert(worker);
            changed.notify_all();
            changed.wait(guard, [&] { return over; });
            guard.unlock();
            --running;
        });
        crew.start(helpers);
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return seen.size() == helpers; });
        over = true;
        changed.notify_all();
        guard.unlock();
        crew.finish();
        EXPECT_EQ(running, 0);
        crew.finish(); // twice, and once more as it goes
    }
    EXPECT_EQ(seen, (std::multiset<unsigned>{1, 2, 3}));
}

} // namespace
} // namespace vorna::core
