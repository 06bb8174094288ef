#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kelv/executor/channel.h"
#include "kelv/executor/executor.h"
#include "kelv/executor/test_dispatcher.h"

namespace kelv {
namespace {

using namespace std::chrono_literals;

struct ExecutorTest : ::testing::Test {
    std::shared_ptr<TestDispatcher> dispatcher = std::make_shared<TestDispatcher>();
    ForegroundExecutor fg{dispatcher};
    BackgroundExecutor bg{dispatcher};
};

TEST_F(ExecutorTest, ForegroundTaskAwaitsBackgroundWorkAndTimer) {
    std::vector<std::string> log;
    auto task = fg.spawn([&]() -> Task<int> {
        log.push_back("start");
        int v = co_await bg.spawn([] { return 20; });
        log.push_back("background " + std::to_string(v));
        co_await fg.timer(100ms);
        log.push_back("timer");
        co_return v + 1;
    });
    EXPECT_TRUE(log.empty()) << "a spawned task starts on a later turn";
    dispatcher->run_until_parked();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "background 20"}));
    EXPECT_FALSE(task.is_ready());
    dispatcher->advance_clock(99ms);
    EXPECT_FALSE(task.is_ready());
    dispatcher->advance_clock(1ms);
    ASSERT_TRUE(task.is_ready());
    EXPECT_EQ(task.get(), 21);
}

Task<int> add_later(ForegroundExecutor fg, int a, int b) {
    co_await fg.timer(10ms);
    co_return a + b;
}

TEST_F(ExecutorTest, NestedCoroutinesRunInline) {
    auto task = fg.spawn([&]() -> Task<int> {
        int x = co_await add_later(fg, 1, 2);
        int y = co_await add_later(fg, x, 4);
        co_return y;
    });
    dispatcher->advance_clock(20ms);
    ASSERT_TRUE(task.is_ready());
    EXPECT_EQ(task.get(), 7);
}

TEST_F(ExecutorTest, DroppingATaskCancelsItAndItsChildren) {
    bool after_timer = false;
    bool background_ran = false;
    {
        auto task = fg.spawn([&]() -> Task<void> {
            co_await add_later(fg, 1, 1);
            after_timer = true;
        });
        auto work = bg.spawn([&] { background_ran = true; });
        dispatcher->run_until_parked();
        work = Task<void>();  // dropped after it ran: nothing to cancel
        auto unstarted = bg.spawn([&] { after_timer = true; });
    }  // both dropped: the coroutine is destroyed at its timer, the closure never runs
    dispatcher->advance_clock(1s);
    EXPECT_FALSE(after_timer);
    EXPECT_TRUE(background_ran);
}

TEST_F(ExecutorTest, DetachedTaskRunsToTheEnd) {
    int done = 0;
    fg.spawn([&]() -> Task<void> {
          co_await fg.timer(5ms);
          ++done;
      }).detach();
    dispatcher->advance_clock(5ms);
    EXPECT_EQ(done, 1);
}

TEST_F(ExecutorTest, UnboundedChannelDeliversInOrderThenEnds) {
    auto [tx, rx] = unbounded<int>();
    std::vector<int> got;
    bool ended = false;
    auto task = fg.spawn([&, rx = std::move(rx)]() mutable -> Task<void> {
        while (auto v = co_await rx.recv()) got.push_back(*v);
        ended = true;
    });
    dispatcher->run_until_parked();
    std::thread producer([tx = tx] {
        for (int i = 0; i < 100; ++i) tx.send(i);
    });
    producer.join();
    dispatcher->run_until_parked();
    EXPECT_EQ(got.size(), 100u);
    EXPECT_EQ(got.back(), 99);
    EXPECT_FALSE(ended);
    { auto drop = std::move(tx); }
    dispatcher->run_until_parked();
    EXPECT_TRUE(ended);
}

TEST_F(ExecutorTest, OneshotYieldsValueOrCancelled) {
    auto [tx1, rx1] = oneshot<std::string>();
    auto [tx2, rx2] = oneshot<std::string>();
    std::vector<std::string> got;
    auto task = fg.spawn([&, rx1 = std::move(rx1), rx2 = std::move(rx2)]() mutable -> Task<void> {
        auto a = co_await rx1;
        got.push_back(a ? *a : "cancelled");
        auto b = co_await rx2;
        got.push_back(b ? *b : "cancelled");
    });
    dispatcher->run_until_parked();
    EXPECT_TRUE(tx1.send("hello"));
    { auto drop = std::move(tx2); }
    dispatcher->run_until_parked();
    EXPECT_EQ(got, (std::vector<std::string>{"hello", "cancelled"}));

    auto [tx3, rx3] = oneshot<int>();
    { auto drop = std::move(rx3); }
    EXPECT_FALSE(tx3.send(1)) << "sending to a dropped receiver reports failure";
}

TEST_F(ExecutorTest, ReadyTaskAndRefusedMainThreadWork) {
    auto ready = Task<int>::ready(5);
    ASSERT_TRUE(ready.is_ready());
    EXPECT_EQ(ready.get(), 5);

    bool ran = false;
    auto task = fg.spawn([&]() -> Task<void> {
        ran = true;
        co_return;
    });
    dispatcher->close_main_thread();
    dispatcher->run_until_parked();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(task.is_ready());
}

}  // namespace
}  // namespace kelv
