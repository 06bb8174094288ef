#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <semaphore>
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

// Whether a spawned task can be awaited as the temporary it is returned as.
template <class T>
concept AwaitableInPlace = requires(T&& task) { std::move(task).operator co_await(); } ||
                           !requires(T& task) { task.operator co_await(); };

// Work whose closure owns heap memory, awaited in the statement that spawns it when that
// compiles, else by name. Were the in-place form allowed again, g++ 12 would free the
// captured string twice here, which the GCC AddressSanitizer run reports.
template <class Background>
Task<std::string> read_owned_capture(Background bg) {
    auto text = std::make_unique<std::string>("owned by the closure, and too long to fit in place");
    using Spawned = decltype(bg.spawn([text = std::move(text)] { return *text; }));
    if constexpr (AwaitableInPlace<Spawned>) {
        co_return co_await bg.spawn([text = std::move(text)] { return *text; });
    } else {
        auto reading = bg.spawn([text = std::move(text)] { return *text; });
        co_return co_await reading;
    }
}

TEST_F(ExecutorTest, WorkOwningItsCapturesIsAwaitedByNameAndFreesThemOnce) {
    auto owning = [text = std::string("owned")] { return text; };
    auto plain = [] { return 1; };
    EXPECT_FALSE(AwaitableInPlace<decltype(bg.spawn(owning))>);
    EXPECT_FALSE((AwaitableInPlace<decltype(fg.spawn([owning]() -> Task<std::string> { co_return owning(); }))>));
    EXPECT_TRUE(AwaitableInPlace<decltype(bg.spawn(plain))>);
    EXPECT_TRUE((AwaitableInPlace<decltype(fg.spawn([&]() -> Task<void> { co_return; }))>));

    auto task = fg.spawn(read_owned_capture(bg));
    dispatcher->run_until_parked();
    ASSERT_TRUE(task.is_ready());
    EXPECT_EQ(task.get(), "owned by the closure, and too long to fit in place");

    Task<std::string> kept = bg.spawn(owning);  // a ClosureTask is kept, dropped or detached as any Task
    dispatcher->run_until_parked();
    ASSERT_TRUE(kept.is_ready());
    EXPECT_EQ(kept.get(), "owned");
}

// Background work on real pool threads; main-thread work stays with the test.
struct StopTest : ::testing::Test {
    std::shared_ptr<TestDispatcher> dispatcher = std::make_shared<TestDispatcher>(std::make_shared<ThreadPool>(2, "StopTest"));
    ForegroundExecutor fg{dispatcher};
    BackgroundExecutor bg{dispatcher};
};

// A listing too long to finish: it reads rows until it is told to stop.
struct EndlessListing {
    std::binary_semaphore started{0};
    std::atomic<bool> saw_stop{false};
    auto work() {
        return [this](std::stop_token stop) {
            started.release();
            uint64_t rows = 0;
            while (!stop.stop_requested()) ++rows;
            saw_stop = true;
            return rows;
        };
    }
};

Task<uint64_t> list_then_count(BackgroundExecutor bg, EndlessListing& listing) {
    uint64_t rows = co_await bg.spawn(listing.work());
    co_return rows + 1;
}

TEST_F(StopTest, RunningWorkSeesTheStopOfItsTaskOrOfATaskAwaitingIt) {
    // Each case starts the listing under some task and answers how that task is let go.
    using Start = std::function<std::move_only_function<void()>(StopTest&, EndlessListing&, bool& finished)>;
    struct Case {
        const char* name;
        Start start;
    } cases[] = {
        {"dropped", [](StopTest& t, EndlessListing& l, bool&) -> std::move_only_function<void()> {
             auto task = t.bg.spawn(l.work());
             return [task = std::move(task)]() mutable { task = {}; };
         }},
        {"cancelled", [](StopTest& t, EndlessListing& l, bool&) -> std::move_only_function<void()> {
             auto task = t.bg.spawn(l.work());
             return [task = std::move(task)]() mutable {
                 task.cancel();
                 EXPECT_FALSE(task.is_ready());
             };
         }},
        {"parent dropped", [](StopTest& t, EndlessListing& l, bool& finished) -> std::move_only_function<void()> {
             auto parent = t.fg.spawn([&t, &l, &finished]() -> Task<void> {
                 co_await t.bg.spawn(l.work());
                 finished = true;
             });
             return [parent = std::move(parent)]() mutable { parent = {}; };
         }},
        {"grandparent cancelled", [](StopTest& t, EndlessListing& l, bool& finished) -> std::move_only_function<void()> {
             auto grandparent = t.fg.spawn([&t, &l, &finished]() -> Task<void> {
                 co_await list_then_count(t.bg, l);
                 finished = true;
             });
             return [grandparent = std::move(grandparent)]() mutable { grandparent.cancel(); };
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EndlessListing listing;
        bool finished = false;
        auto let_go = c.start(*this, listing, finished);
        while (dispatcher->tick()) {}  // foreground tasks start and hand the listing to the pool
        listing.started.acquire();
        let_go();
        dispatcher->run_until_parked();  // returns only once the listing has ended
        EXPECT_TRUE(listing.saw_stop);
        EXPECT_FALSE(finished) << "a cancelled coroutine never resumes";
    }
}

TEST_F(ExecutorTest, BackgroundClosuresWithAndWithoutAStopToken) {
    auto plain = bg.spawn([] { return 1; });
    auto watching = bg.spawn([](std::stop_token stop) { return stop.stop_possible() ? 2 : -2; });
    bool ran = false;
    auto nothing = bg.spawn([&](std::stop_token) { ran = true; });
    dispatcher->run_until_parked();
    EXPECT_EQ(plain.get(), 1);
    EXPECT_EQ(watching.get(), 2);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(nothing.is_ready());
}

TEST_F(ExecutorTest, ProgressReachesTheScreenWhileTheJobRunsThenTheResult) {
    auto [progress, seen] = latest<int>();
    auto job = fg.spawn([this, progress = progress]() -> Task<std::string> {
        for (int step = 1; step <= 3; ++step) {
            co_await fg.timer(10ms);
            progress.send(step);
        }
        co_return "done";
    });
    std::vector<std::string> screen;
    auto view = fg.spawn([&, seen = std::move(seen), job = std::move(job)]() mutable -> Task<void> {
        while (auto step = co_await seen.next_until(job)) screen.push_back(std::to_string(*step));
        screen.push_back(co_await job);
    });
    dispatcher->run_until_parked();
    EXPECT_TRUE(screen.empty());
    dispatcher->advance_clock(10ms);
    EXPECT_EQ(screen, (std::vector<std::string>{"1"}));
    dispatcher->advance_clock(10ms);
    EXPECT_EQ(screen, (std::vector<std::string>{"1", "2"}));
    // The last report and the result land in one turn: the result wins, the loop ends.
    dispatcher->advance_clock(10ms);
    EXPECT_EQ(screen, (std::vector<std::string>{"1", "2", "done"}));
    EXPECT_TRUE(view.is_ready());
}

TEST_F(ExecutorTest, ProgressKeepsOnlyTheNewestValueUntilTheSendersAreGone) {
    auto [progress, seen] = latest<int>();
    std::vector<int> shown;
    bool ended = false;
    auto view = fg.spawn([&, seen = std::move(seen)]() mutable -> Task<void> {
        while (auto n = co_await seen.changed()) shown.push_back(*n);
        ended = true;
    });
    dispatcher->run_until_parked();
    std::thread job([progress = progress] {
        for (int n = 1; n <= 1000; ++n) progress.send(n);
    });
    job.join();
    dispatcher->run_until_parked();
    EXPECT_EQ(shown, (std::vector<int>{1000}));
    EXPECT_FALSE(ended);
    { auto drop = std::move(progress); }
    dispatcher->run_until_parked();
    EXPECT_TRUE(ended);

    auto [orphan, gone] = latest<int>();
    { auto drop = std::move(gone); }
    EXPECT_FALSE(orphan.send(1)) << "sending to a dropped receiver reports failure";
}

TEST_F(StopTest, ProgressFromAWorkerWakesTheViewBeforeTheJobEnds) {
    auto [progress, seen] = latest<int>();
    std::binary_semaphore go_on{0};
    auto job = bg.spawn([progress = progress, &go_on](std::stop_token) {
        progress.send(1);
        go_on.acquire();
        progress.send(2);
        return 7;
    });
    std::vector<int> screen;
    auto view = fg.spawn([&, seen = std::move(seen), job = std::move(job)]() mutable -> Task<void> {
        while (auto n = co_await seen.next_until(job)) screen.push_back(*n);
        screen.push_back(co_await job);
    });
    while (screen.empty())
        if (!dispatcher->tick()) std::this_thread::yield();
    EXPECT_EQ(screen, (std::vector<int>{1}));
    go_on.release();
    dispatcher->run_until_parked();
    ASSERT_TRUE(view.is_ready());
    EXPECT_EQ(screen.back(), 7);
}

}  // namespace
}  // namespace kelv
