#include "kelv/executor/thread_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "kelv/executor/executor.h"
#include "kelv/executor/test_dispatcher.h"

namespace kelv {
namespace {

using namespace std::chrono_literals;

std::string current_thread_name() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

TEST(ThreadPoolTest, RunsWorkOnNamedWorkersAndWaitsUntilIdle) {
    ThreadPool pool(3, "PoolTestWorkerThread");
    std::mutex mutex;
    std::set<std::string> names;
    std::set<std::thread::id> threads;
    int ran = 0;
    for (int i = 0; i < 50; ++i)
        pool.submit(Runnable([&] {
            std::lock_guard lock(mutex);
            names.insert(current_thread_name());
            threads.insert(std::this_thread::get_id());
            ++ran;
        }));
    pool.wait_idle();
    EXPECT_EQ(ran, 50);
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
    for (const auto& n : names) EXPECT_TRUE(n.starts_with("PoolTestWorker")) << n;
    EXPECT_EQ(pool.thread_count(), 3u);
}

TEST(ThreadPoolTest, HigherPriorityWorkGoesFirst) {
    ThreadPool pool(1);
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::vector<std::string> order;  // touched by the single worker only
    pool.submit(Runnable([opened] { opened.wait(); }));
    pool.submit(Runnable([&] { order.push_back("low 1"); }), Priority::low);
    pool.submit(Runnable([&] { order.push_back("medium"); }), Priority::medium);
    pool.submit(Runnable([&] { order.push_back("low 2"); }), Priority::low);
    pool.submit(Runnable([&] { order.push_back("high"); }), Priority::high);
    gate.set_value();
    pool.wait_idle();
    EXPECT_EQ(order, (std::vector<std::string>{"high", "medium", "low 1", "low 2"}));
}

TEST(ThreadPoolTest, DelayedWorkRunsOnAWorkerAfterItsDelay) {
    ThreadPool pool(2, "Delay");
    auto start = std::chrono::steady_clock::now();
    std::promise<std::string> ran_on;
    pool.submit_after(20ms, Runnable([&] { ran_on.set_value(current_thread_name()); }));
    auto name = ran_on.get_future().get();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
    EXPECT_TRUE(name == "Delay-0" || name == "Delay-1") << name;
}

TEST(ThreadPoolTest, StoppingDropsWorkThatDidNotRun) {
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    bool ran = false;
    {
        ThreadPool pool(1);
        pool.submit_after(1h, Runnable([&ran, token = std::move(token)] { ran = true; }));
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired()) << "the dropped work let go of what it held";
}

TEST(ThreadPoolTest, LastOwnerMayReleaseThePoolFromItsOwnWorker) {
    auto pool = std::make_shared<ThreadPool>(2);
    std::promise<void> released;
    auto* raw = pool.get();
    raw->submit(Runnable([&released, owner = std::move(pool)]() mutable {
        owner.reset();  // joins the other threads and leaves this one to end by itself
        released.set_value();
    }));
    released.get_future().get();
}

TEST(ThreadPoolTest, TestDispatcherWithAPoolRunsBackgroundWorkForRealAndKeepsVirtualTimers) {
    auto dispatcher = std::make_shared<TestDispatcher>(std::make_shared<ThreadPool>(2, "Bg"));
    ForegroundExecutor fg(dispatcher);
    BackgroundExecutor bg(dispatcher);
    std::vector<std::string> log;
    auto task = fg.spawn([&]() -> Task<int> {
        auto name = co_await bg.spawn([] {
            std::this_thread::sleep_for(5ms);  // still running when the test thread looks
            return current_thread_name();
        });
        log.push_back(dispatcher->is_main_thread() ? "resumed on main" : "resumed elsewhere");
        log.push_back(name.starts_with("Bg-") ? "ran on a worker" : "ran on " + name);
        co_await fg.timer(50ms);
        log.push_back("timer");
        co_return 7;
    });
    dispatcher->run_until_parked();
    EXPECT_EQ(log, (std::vector<std::string>{"resumed on main", "ran on a worker"}));
    EXPECT_FALSE(dispatcher->has_pending_work());
    EXPECT_EQ(dispatcher->pending_timers(), 1u);
    dispatcher->advance_clock(50ms);
    ASSERT_TRUE(task.is_ready());
    EXPECT_EQ(task.get(), 7);
}

}  // namespace
}  // namespace kelv
