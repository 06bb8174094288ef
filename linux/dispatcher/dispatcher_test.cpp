#include "linux/dispatcher/dispatcher.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "linux/log/log.h"
#include "test_support/patience.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;

// Waits for a condition that other threads make true; fails after a generous limit.
template <class Condition>
bool eventually(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The main-thread side as the platform builds it: a loop, its queue source and the dispatcher.
struct MainThread {
    std::unique_ptr<EventLoop> loop;
    std::shared_ptr<LinuxDispatcher> dispatcher;
    std::function<void()> after_task_hook;

    MainThread() {
        loop = std::move(*EventLoop::create());
        auto queue = make_main_thread_queue();
        EXPECT_TRUE(queue);
        EXPECT_TRUE(register_main_thread_queue(loop->handle(), queue->receiver, queue->ping_receiver, [this] {
            // Looked up after each task, so a task may install the hook for itself.
            if (auto hook = after_task_hook) {
                hook();
            }
        }));
        dispatcher = LinuxDispatcher::create(queue->sender, queue->ping);
    }

    void pass() { ASSERT_TRUE(loop->dispatch(5s)); }
};

TEST(DispatcherTest, WorkerCountIsOnePerProcessorButAtLeastTwo) {
    EXPECT_EQ(worker_count(1), 2u);
    EXPECT_EQ(worker_count(std::nullopt), 2u);
    EXPECT_EQ(worker_count(8), 8u);
}

TEST(DispatcherTest, DeadlineThatOverflowsIsNone) {
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(deadline_after(now, 1, 500'000'000), now + 1500ms);
    EXPECT_EQ(deadline_after(now, std::numeric_limits<std::uint64_t>::max(), 0), std::nullopt);
    EXPECT_EQ(deadline_after(now, 9'300'000'000, 0), std::nullopt);
}

std::set<std::string> thread_names() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

TEST(DispatcherTest, ThreadsAreNamedAndOnlyTheCreatingThreadIsMain) {
    MainThread main;
    EXPECT_TRUE(main.dispatcher->is_main_thread());
    ASSERT_TRUE(eventually([] {
        auto names = thread_names();
        return names.contains("Worker-0") && names.contains("Worker-1") && names.contains("Timer");
    }));

    std::atomic<int> answers{0};
    std::atomic<bool> any_main{false};
    for (int i = 0; i < 8; ++i) {
        main.dispatcher->dispatch(
            Runnable([&] {
                any_main = any_main || main.dispatcher->is_main_thread();
                ++answers;
            }),
            Priority::medium);
    }
    main.dispatcher->dispatch_after(1ms, Runnable([&] {
        any_main = any_main || main.dispatcher->is_main_thread();
        ++answers;
    }));
    ASSERT_TRUE(eventually([&] { return answers == 9; }));
    EXPECT_FALSE(any_main);
}

TEST(DispatcherTest, MainThreadRunnablesQueuedBeforeAWakeRunInOnePassAfterItsEvents) {
    MainThread main;
    std::vector<std::string> seen;
    auto other = make_ping();
    ASSERT_TRUE(other);
    ASSERT_TRUE(main.loop->handle().insert_ping(other->second, [&](std::uint64_t) -> std::expected<PostAction, std::string> {
        seen.push_back("event");
        return PostAction::keep;
    }));
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_FALSE(main.dispatcher->dispatch_on_main_thread(Runnable([&seen, name] { seen.push_back(name); }), Priority::high));
    }
    other->first.ping();
    main.pass();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "event");
    EXPECT_EQ((std::set<std::string>(seen.begin() + 1, seen.end())), (std::set<std::string>{"one", "two", "three"}));
}

TEST(DispatcherTest, AfterTaskHookInstalledByATaskRunsRightAfterIt) {
    MainThread main;
    std::vector<std::string> seen;
    main.dispatcher->dispatch_on_main_thread(Runnable([&] {
                                                 seen.push_back("task");
                                                 main.after_task_hook = [&] { seen.push_back("hook"); };
                                             }),
                                             Priority::medium);
    main.pass();
    EXPECT_EQ(seen, (std::vector<std::string>{"task", "hook"}));
}

TEST(DispatcherTest, MainQueueGivesTheRunnableBackOnceTheLoopIsGone) {
    MainThread main;
    main.loop.reset();
    bool ran = false;
    auto back = main.dispatcher->dispatch_on_main_thread_low(Runnable([&] { ran = true; }));
    ASSERT_TRUE(back.has_value());
    back->run();
    EXPECT_TRUE(ran);
}

TEST(DispatcherTest, DelayedRunnablesRunInDeadlineOrderOnTheTimerThread) {
    MainThread main;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::chrono::steady_clock::duration> waited;
    const auto start = std::chrono::steady_clock::now();
    // Delays 100 ms apart, so a loaded machine that stalls between the three calls keeps the order.
    for (int ms : {300, 100, 200}) {
        main.dispatcher->dispatch_after(std::chrono::milliseconds(ms), Runnable([&, ms] {
                                            std::lock_guard lock(mutex);
                                            order.push_back(ms);
                                            waited.push_back(std::chrono::steady_clock::now() - start);
                                        }));
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return order.size() == 3;
    }));
    EXPECT_EQ(order, (std::vector<int>{100, 200, 300}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(waited[i], std::chrono::milliseconds(order[i])) << "ran before its delay";
    }
}

TEST(DispatcherTest, DelayThatOverflowsNeverRunsAndIsDroppedWithTheTimerThread) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    std::atomic<bool> ran{false};
    {
        MainThread main;
        main.dispatcher->dispatch_after(kelv::Duration::max(), Runnable([token, &ran] { ran = true; }));
        token.reset();
        std::this_thread::sleep_for(10ms);
    }
    // The dispatcher is gone: the timer thread sees its channel closed and drops the pending timer.
    ASSERT_TRUE(eventually([&] { return watch.expired(); }));
    EXPECT_FALSE(ran);
}

TEST(DispatcherTest, MainQueueSourceRemovesItselfOnceTheDispatcherIsGone) {
    MainThread main;
    ASSERT_EQ(main.loop->source_count(), 1u);
    main.dispatcher.reset();
    for (int i = 0; i < 3 && main.loop->source_count() > 0; ++i) {
        main.pass();
    }
    EXPECT_EQ(main.loop->source_count(), 0u);
}

TEST(DispatcherTest, RealtimeWorkRunsEvenWhenThePriorityIsRefused) {
    MainThread main;
    std::mutex mutex;
    std::vector<std::string> logged;
    auto previous = set_log_sink([&](LogLevel, std::string_view target, std::string_view message) {
        std::lock_guard lock(mutex);
        logged.push_back(std::string(target) + " " + std::string(message));
    });
    std::atomic<int> policy{-1};
    main.dispatcher->spawn_realtime([&] {
        sched_param parameters{};
        int current = 0;
        pthread_getschedparam(pthread_self(), &current, &parameters);
        policy = current;
    });
    ASSERT_TRUE(eventually([&] { return policy != -1; }));
    set_log_sink(previous);
    if (policy != SCHED_FIFO) {
        EXPECT_EQ(logged, (std::vector<std::string>{
                              "kelv_linux::linux::dispatcher failed to set realtime thread priority"}));
    }
}

TEST(PriorityQueueTest, LevelsAreFifoAndWeightedSixtyThirtyTen) {
    auto [sender, receiver] = make_priority_queue<int>();
    constexpr int per_level = 1000;
    for (int i = 0; i < per_level; ++i) {
        ASSERT_TRUE(sender.send(i, Priority::high));
        ASSERT_TRUE(sender.send(per_level + i, Priority::medium));
        ASSERT_TRUE(sender.send(2 * per_level + i, Priority::low));
    }
    int counts[3] = {0, 0, 0};
    int last[3] = {-1, per_level - 1, 2 * per_level - 1};
    for (int i = 0; i < per_level; ++i) {
        auto item = std::get<int>(receiver.try_receive());
        const int level = item / per_level;
        ++counts[level];
        EXPECT_GT(item, last[level]) << "out of order within a level";
        last[level] = item;
    }
    // Expected 600 / 300 / 100 with a standard deviation near 15; the bounds are far outside chance.
    EXPECT_NEAR(counts[0], 600, 100);
    EXPECT_NEAR(counts[1], 300, 100);
    EXPECT_NEAR(counts[2], 100, 60);
}

TEST(PriorityQueueTest, ClosedOnlyWhenEmptyAndSenderlessAndRefusedWithoutReceivers) {
    auto [sender, receiver] = make_priority_queue<int>();
    EXPECT_TRUE(std::holds_alternative<QueueEmpty>(receiver.try_receive()));
    ASSERT_TRUE(sender.send(7, Priority::low));
    { auto gone = std::move(sender); }
    EXPECT_EQ(std::get<int>(receiver.try_receive()), 7);
    EXPECT_TRUE(std::holds_alternative<QueueClosed>(receiver.try_receive()));
    EXPECT_EQ(receiver.receive(), std::nullopt);

    auto [lonely, reader] = make_priority_queue<int>();
    { auto gone = std::move(reader); }
    auto refused = lonely.send(5, Priority::high);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), 5);
}

} // namespace
} // namespace kelv::linux_platform
