#include "linux/dbus/power_profiles.h"

#include <gtest/gtest.h>

#include "linux/platform/platform.h"
#include "testing/dbus_power_services.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::hadess_profiles;
using vorna::testing::next_power_event;
using vorna::testing::upower_profiles;

std::optional<kelv::PowerMode> next_mode(const ChannelReceiver<SystemPowerEvent>& receiver,
                                         std::chrono::milliseconds limit = 5s) {
    auto event = next_power_event(receiver, limit);
    if (!event) {
        return std::nullopt;
    }
    EXPECT_EQ(event->kind, SystemPowerEvent::Kind::power_mode_changed);
    return event->mode;
}

TEST(PowerModeFromProfileTest, OnlyTheExactProfileTextsHaveAMode) {
    const std::pair<std::string_view, kelv::PowerMode> cases[] = {
        {"power-saver", kelv::PowerMode::power_saver},
        {"balanced", kelv::PowerMode::balanced},
        {"performance", kelv::PowerMode::performance},
        {"Balanced", kelv::PowerMode::undetermined},
        {"power-saver ", kelv::PowerMode::undetermined},
        {"", kelv::PowerMode::undetermined},
    };
    for (const auto& [profile, mode] : cases) {
        EXPECT_EQ(power_mode_from_profile(profile), mode) << profile;
    }
}

class PowerModeMonitorTest : public ::testing::Test {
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

TEST_F(PowerModeMonitorTest, TheSecondServiceIsReadOnlyWhenTheFirstDoesNotAnswer) {
    auto hadess = hadess_profiles("performance");
    PowerModeMonitor monitor(*sender);
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::performance);
    EXPECT_EQ(log.count("DEBUG kelv_linux::linux::power could not query power profile from "
                        "org.freedesktop.UPower.PowerProfiles: "),
              1u);
}

TEST_F(PowerModeMonitorTest, TheFirstServiceWinsAndOnlyChangesAreSent) {
    auto upower = upower_profiles("power-saver");
    auto hadess = hadess_profiles("performance");
    PowerModeMonitor monitor(*sender);
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::power_saver);
    EXPECT_EQ(hadess->reads(), 0);

    upower->touch_other_property();
    EXPECT_EQ(next_mode(*receiver, 300ms), std::nullopt);
    upower->set_profile("balanced");
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::balanced);
    upower->set_profile("Balanced");
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::undetermined);
}

TEST_F(PowerModeMonitorTest, ADaemonStartedLaterIsPickedUpAndAClosedBusEndsUndetermined) {
    PowerModeMonitor monitor(*sender);
    // No service answers: the first pass still sends.
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::undetermined);
    auto hadess = hadess_profiles("balanced");
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::balanced);

    hadess.reset();
    // The daemon leaving is a notification too: nothing answers any more.
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::undetermined);
    // The end of the notifications sends undetermined whatever was sent before.
    buses.system().stop();
    EXPECT_EQ(next_mode(*receiver), kelv::PowerMode::undetermined);
    EXPECT_TRUE(log.contains("DEBUG kelv_linux::linux::platform failed to monitor system power mode: power profile "
                             "notification streams closed"));
}

TEST(PowerModeMonitorNoBusTest, WithoutASystemBusTheMonitorLogsAndEnds) {
    vorna::testing::SharedLog log;
    vorna::testing::ScopedEnv env;
    env.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus");
    auto channel = make_channel<SystemPowerEvent>();
    ASSERT_TRUE(channel);
    {
        PowerModeMonitor monitor(channel->first);
        EXPECT_EQ(next_power_event(channel->second, 300ms), std::nullopt);
    }
    EXPECT_EQ(log.count("DEBUG kelv_linux::linux::platform failed to monitor system power mode: "), 1u);
}

TEST(PowerModePlatformTest, ASecondRegistrationReplacesTheCallbackAndKeepsOneMonitor) {
    vorna::testing::PrivateBuses buses;
    ASSERT_TRUE(buses.ok());
    auto hadess = hadess_profiles("performance");
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    std::vector<std::string> calls;
    int monitors = 0;
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        platform.on_power_mode_changed([&] { calls.push_back("first"); });
        platform.on_power_mode_changed([&] {
            calls.push_back(platform.power_mode() == kelv::PowerMode::performance ? "second, performance" : "second");
        });
        co_await vorna::testing::wait_for(platform.foreground_executor(), [&] { return !calls.empty(); });
        // Counted once a mode has arrived: the monitor thread names itself
        // when it starts, which a loaded machine may not have reached at once.
        monitors = vorna::testing::threads_named("power-mode");
    });
    EXPECT_EQ(monitors, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"second, performance"}));
}

} // namespace
} // namespace kelv::linux_platform
