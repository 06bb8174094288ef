#include "linux/dbus/sleep_wake.h"

#include <gtest/gtest.h>

#include "linux/platform/platform.h"
#include "testing/dbus_power_services.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::FakeLoginManager;
using vorna::testing::next_power_event;

// The watcher subscribes on its own thread: signals are repeated until the first arrives.
void wait_until_heard(FakeLoginManager& login, const ChannelReceiver<SystemPowerEvent>& receiver) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        login.prepare_for_sleep(true);
        if (next_power_event(receiver, 50ms)) {
            break;
        }
    }
    while (next_power_event(receiver, 100ms)) {
    }
}

class SleepWakeWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(buses.ok());
        auto channel = make_channel<SystemPowerEvent>();
        ASSERT_TRUE(channel);
        sender.emplace(std::move(channel->first));
        receiver.emplace(std::move(channel->second));
    }
    vorna::testing::PrivateBuses buses;
    vorna::testing::SharedLog log;
    std::optional<ChannelSender<SystemPowerEvent>> sender;
    std::optional<ChannelReceiver<SystemPowerEvent>> receiver;
};

TEST_F(SleepWakeWatcherTest, ASignalWithoutABooleanEndsTheWatcherAfterOneLogLine) {
    FakeLoginManager login;
    SleepWakeWatcher watcher(*sender);
    wait_until_heard(login, *receiver);
    login.prepare_for_sleep(std::string("yes"));
    login.prepare_for_sleep(std::string("again"));
    login.prepare_for_sleep(true);
    EXPECT_EQ(next_power_event(*receiver, 300ms), std::nullopt);
    EXPECT_EQ(log.count("DEBUG kelv_linux::linux::platform failed to listen for system sleep/wake events: "), 1u);
}

TEST(SleepWakeNoBusTest, WithoutASystemBusTheWatcherLogsOnce) {
    vorna::testing::SharedLog log;
    vorna::testing::ScopedEnv env;
    env.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus");
    auto channel = make_channel<SystemPowerEvent>();
    ASSERT_TRUE(channel);
    {
        SleepWakeWatcher watcher(channel->first);
        EXPECT_EQ(next_power_event(channel->second, 300ms), std::nullopt);
    }
    EXPECT_EQ(log.count("DEBUG kelv_linux::linux::platform failed to listen for system sleep/wake events: "), 1u);
}

TEST(SleepWakePlatformTest, SleepThenWakeReachTheCallbacksInOrderThroughOneWatcher) {
    vorna::testing::PrivateBuses buses;
    ASSERT_TRUE(buses.ok());
    FakeLoginManager login;
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    std::vector<std::string> calls;
    int watchers = 0;
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        platform.on_system_will_sleep([&] { calls.push_back("sleep"); });
        platform.on_system_did_wake([&] { calls.push_back("wake"); });
        while (calls.empty()) {
            login.prepare_for_sleep(true);
            co_await platform.foreground_executor().timer(50ms);
        }
        // Counted once a signal came through: the watcher thread names itself
        // only after it starts, which can be late on a loaded machine.
        watchers = vorna::testing::threads_named("sleep-wake");
        co_await platform.foreground_executor().timer(100ms);
        calls.clear();
        login.prepare_for_sleep(true);
        login.prepare_for_sleep(false);
        co_await vorna::testing::wait_for(platform.foreground_executor(), [&] { return calls.size() >= 2; });
    });
    EXPECT_EQ(watchers, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"sleep", "wake"}));
}

} // namespace
} // namespace kelv::linux_platform
