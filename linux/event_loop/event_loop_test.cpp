#include "linux/event_loop/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "linux/event_loop/channel.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<EventLoop> new_loop() {
    auto loop = EventLoop::create();
    EXPECT_TRUE(loop.has_value());
    return std::move(*loop);
}

TEST(EventLoopTest, IdleCallbacksRunAfterTheReadyEventsOfTheirPassInOrder) {
    auto loop = new_loop();
    auto handle = loop->handle();
    std::vector<std::string> seen;
    auto ping = make_ping();
    ASSERT_TRUE(ping);
    ASSERT_TRUE(handle.insert_ping(ping->second, [&](std::uint64_t) -> std::expected<PostAction, std::string> {
        seen.push_back("ping");
        return PostAction::keep;
    }));
    handle.insert_idle([&] {
        seen.push_back("idle 1");
        handle.insert_idle([&] { seen.push_back("idle 3"); });
    });
    handle.insert_idle([&] { seen.push_back("idle 2"); });
    ping->first.ping();

    ASSERT_TRUE(loop->dispatch(1s));
    EXPECT_EQ(seen, (std::vector<std::string>{"ping", "idle 1", "idle 2"}));
    // The pending idle keeps the next pass from sleeping.
    ASSERT_TRUE(loop->dispatch(std::nullopt));
    EXPECT_EQ(seen.back(), "idle 3");
}

TEST(EventLoopTest, PingCounterTellsPingsFromTheLastSenderClosing) {
    auto ping = make_ping();
    ASSERT_TRUE(ping);
    auto [sender, receiver] = std::move(*ping);
    EXPECT_EQ(receiver.read().value(), 0u);
    sender.ping();
    sender.ping();
    auto counter = receiver.read().value();
    EXPECT_TRUE(PingReceiver::holds_ping(counter));
    EXPECT_FALSE(PingReceiver::senders_closed(counter));

    {
        PingSender copy = sender;
        copy.ping();
    }
    EXPECT_EQ(receiver.read().value(), 2u) << "a copy going away does not close";
    { auto gone = std::move(sender); }
    counter = receiver.read().value();
    EXPECT_FALSE(PingReceiver::holds_ping(counter));
    EXPECT_TRUE(PingReceiver::senders_closed(counter));
}

TEST(EventLoopTest, TimersFireAtTheirDeadlineRescheduleAndDrop) {
    auto loop = new_loop();
    auto handle = loop->handle();
    const auto start = std::chrono::steady_clock::now();
    std::vector<Instant> fired;
    auto token = handle.insert_timer(start + 5ms, [&](Instant deadline) {
        fired.push_back(deadline);
        return fired.size() < 3 ? TimeoutAction::to_instant(deadline + 1ms) : TimeoutAction::drop();
    });
    ASSERT_TRUE(token);
    bool never = false;
    ASSERT_TRUE(handle.insert_timer(std::nullopt, [&](Instant) {
        never = true;
        return TimeoutAction::drop();
    }));

    while (handle.contains(*token)) {
        ASSERT_TRUE(loop->dispatch(2s));
    }
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], start + 5ms);
    EXPECT_EQ(fired[2], start + 7ms);
    EXPECT_GE(std::chrono::steady_clock::now(), start + 7ms);
    EXPECT_FALSE(never);
    EXPECT_EQ(loop->source_count(), 1u);
}

TEST(EventLoopTest, SourceRemovedByAnEarlierCallbackOfThePassDoesNotRun) {
    auto loop = new_loop();
    auto handle = loop->handle();
    auto first = make_ping();
    auto second = make_ping();
    ASSERT_TRUE(first && second);
    int calls = 0;
    RegistrationToken tokens[2];
    for (int i = 0; i < 2; ++i) {
        auto& receiver = i == 0 ? first->second : second->second;
        tokens[i] = *handle.insert_ping(receiver, [&, i](std::uint64_t) -> std::expected<PostAction, std::string> {
            ++calls;
            handle.remove(tokens[1 - i]);
            return PostAction::keep;
        });
    }
    first->first.ping();
    second->first.ping();
    ASSERT_TRUE(loop->dispatch(1s));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loop->source_count(), 1u);
}

TEST(EventLoopTest, CallbackErrorEndsThePass) {
    auto loop = new_loop();
    auto ping = make_ping();
    ASSERT_TRUE(ping);
    bool idle_ran = false;
    ASSERT_TRUE(loop->handle().insert_ping(ping->second, [](std::uint64_t) -> std::expected<PostAction, std::string> {
        return std::unexpected(std::string("broken source"));
    }));
    loop->handle().insert_idle([&] { idle_ran = true; });
    ping->first.ping();
    auto result = loop->dispatch(1s);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "broken source");
    EXPECT_FALSE(idle_ran);
}

TEST(EventLoopTest, ChannelDeliversMessagesInOrderThenClosedOnce) {
    auto loop = new_loop();
    auto channel = make_channel<int>();
    ASSERT_TRUE(channel);
    std::vector<std::optional<int>> seen;
    auto token = insert_channel(loop->handle(), std::move(channel->second),
                                [&](int* event) { seen.push_back(event ? std::optional(*event) : std::nullopt); });
    ASSERT_TRUE(token);
    std::thread producer([sender = std::move(channel->first)] {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(sender.send(i));
        }
    });
    producer.join();
    while (loop->handle().contains(*token)) {
        ASSERT_TRUE(loop->dispatch(2s));
    }
    ASSERT_EQ(seen.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_EQ(seen.back(), std::nullopt);
}

TEST(EventLoopTest, DroppingTheLoopDropsSourcesAndRefusesLaterInserts) {
    auto channel = make_channel<std::string>();
    ASSERT_TRUE(channel);
    auto sender = channel->first;
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> watch = owned;
    LoopHandle handle;
    {
        auto loop = new_loop();
        handle = loop->handle();
        ASSERT_TRUE(insert_channel(handle, std::move(channel->second), [owned](std::string*) {}));
        owned.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(handle.insert_timer(std::nullopt, [](Instant) { return TimeoutAction::drop(); }));
    auto refused = sender.send("late");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "late");
}

TEST(EventLoopTest, RunEndsAfterThePassThatSetTheStopSignal) {
    auto loop = new_loop();
    auto handle = loop->handle();
    auto signal = loop->signal();
    int passes = 0;
    ASSERT_TRUE(handle.insert_timer(std::chrono::steady_clock::now(), [&](Instant deadline) {
        if (++passes == 3) {
            signal.stop();
        }
        return TimeoutAction::to_instant(deadline);
    }));
    ASSERT_TRUE(loop->run());
    EXPECT_EQ(passes, 3);
}

} // namespace
} // namespace kelv::linux_platform
