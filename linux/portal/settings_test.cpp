#include "linux/portal/settings.h"
#include <fmt/format.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux/platform/platform.h"
#include "testing/dbus_services.h"
#include "testing/fake_portal.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::FakeSettingsPortal;

std::string describe(const PortalSettingEvent& event) {
    return std::visit(
        [](const auto& setting) -> std::string {
            using S = std::decay_t<decltype(setting)>;
            if constexpr (std::is_same_v<S, PortalSettingEvent::Appearance>) {
                return setting.value == kelv::WindowAppearance::dark ? "dark" : "light";
            } else if constexpr (std::is_same_v<S, PortalSettingEvent::CursorThemeName>) {
                return "theme " + setting.name;
            } else if constexpr (std::is_same_v<S, PortalSettingEvent::CursorSizeValue>) {
                return "size " + std::to_string(setting.size);
            } else if constexpr (std::is_same_v<S, PortalSettingEvent::ButtonLayoutText>) {
                return "layout " + setting.text;
            } else {
                return fmt::format("scale {}", setting.factor);
            }
        },
        event.setting);
}

class PortalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(buses.ok());
        auto channel = make_channel<PortalSettingEvent>();
        ASSERT_TRUE(channel);
        sender.emplace(std::move(channel->first));
        receiver.emplace(std::move(channel->second));
    }
    // The events that arrive within `quiet` of each other.
    std::vector<std::string> events(std::chrono::milliseconds quiet = 300ms) {
        std::vector<std::string> seen;
        auto deadline = std::chrono::steady_clock::now() + quiet;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto event = receiver->try_receive()) {
                seen.push_back(describe(*event));
                deadline = std::chrono::steady_clock::now() + quiet;
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        return seen;
    }
    vorna::testing::PrivateBuses buses;
    vorna::testing::SharedLog log;
    std::optional<ChannelSender<PortalSettingEvent>> sender;
    std::optional<ChannelReceiver<PortalSettingEvent>> receiver;
};

TEST(PortalSettingValuesTest, ColorSchemesAndTextScales) {
    EXPECT_EQ(appearance_from_color_scheme(1), kelv::WindowAppearance::dark);
    for (std::uint32_t scheme : {0u, 2u, 7u}) {
        EXPECT_EQ(appearance_from_color_scheme(scheme), kelv::WindowAppearance::light) << scheme;
    }
    const std::pair<double, std::optional<float>> scales[] = {
        {1.25, 1.25f}, {0.25, 0.5f}, {4.0, 3.0f}, {0.0, std::nullopt}, {-1.0, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt},
    };
    for (const auto& [factor, scale] : scales) {
        EXPECT_EQ(text_scale_from(factor), scale) << factor;
    }
}

TEST_F(PortalSettingsTest, InitialValuesComeInOrderAndChangesAsSent) {
    FakeSettingsPortal portal({
        {{"org.freedesktop.appearance", "color-scheme"}, sdbus::Variant(std::uint32_t{1})},
        {{"org.gnome.desktop.interface", "cursor-theme"}, sdbus::Variant(std::string("Adwaita"))},
        {{"org.gnome.desktop.interface", "cursor-size"}, sdbus::Variant(std::int32_t{-5})},
        // No button layout: its read fails and is skipped.
        {{"org.gnome.desktop.interface", "text-scaling-factor"}, sdbus::Variant(1.25)},
    });
    PortalSettingsListener listener(*sender);
    EXPECT_EQ(events(), (std::vector<std::string>{"dark", "theme Adwaita", "size -5", "scale 1.25"}));

    // The colour scheme is followed last: once a change of it arrives, all are followed.
    for (int attempt = 0; attempt < 100; ++attempt) {
        portal.change("org.freedesktop.appearance", "color-scheme", std::uint32_t{7});
        if (!events(50ms).empty()) {
            break;
        }
    }
    events();
    const std::string interface = "org.gnome.desktop.interface";
    for (std::uint32_t scheme : {0u, 1u, 2u, 7u}) {
        portal.change("org.freedesktop.appearance", "color-scheme", scheme);
    }
    for (double factor : {1.25, 0.25, 4.0, 0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        portal.change(interface, "text-scaling-factor", factor);
    }
    portal.change("org.freedesktop.appearance", "color-scheme", std::string("dark")); // skipped
    portal.change("org.freedesktop.appearance", "color-scheme", std::uint32_t{1});
    portal.change(interface, "cursor-size", std::string("big")); // stops following the cursor size
    portal.change(interface, "cursor-size", std::int32_t{48});
    portal.change(interface, "cursor-theme", std::string("Breeze"));
    portal.change("org.gnome.desktop.wm.preferences", "button-layout", std::string("close:"));
    EXPECT_EQ(events(), (std::vector<std::string>{"light", "dark", "light", "light", "scale 1.25", "scale 0.5",
                                                  "scale 3", "dark", "theme Breeze", "layout close:"}));
}

TEST_F(PortalSettingsTest, WithoutAPortalNothingArrivesAndNothingIsLoggedAboveDebug) {
    PortalSettingsListener listener(*sender);
    EXPECT_TRUE(events(500ms).empty());
    for (const auto& line : log.lines()) {
        EXPECT_TRUE(line.starts_with("DEBUG")) << line;
    }
}

TEST_F(PortalSettingsTest, TheEventSourceHandsTheEventsToItsCallbackOnTheMainLoop) {
    FakeSettingsPortal portal({{{"org.freedesktop.appearance", "color-scheme"}, sdbus::Variant(std::uint32_t{1})},
                               {{"org.gnome.desktop.wm.preferences", "button-layout"},
                                sdbus::Variant(std::string("close,minimize:"))}});
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    std::vector<std::string> seen;
    bool on_main_thread = true;
    const auto main_thread = std::this_thread::get_id();
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        auto source = XDPEventSource::create(platform.loop_handle(), [&](const PortalSettingEvent* event) {
            on_main_thread = on_main_thread && std::this_thread::get_id() == main_thread;
            if (event != nullptr) {
                seen.push_back(describe(*event));
            }
        });
        EXPECT_TRUE(source);
        co_await vorna::testing::wait_for(platform.foreground_executor(), [&] { return seen.size() >= 2; });
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"dark", "layout close,minimize:"}));
    EXPECT_TRUE(on_main_thread);
}

// A portal slow to answer at start holds no thread of the program's: the main
// loop turns while the read waits, the values come in one go once answered, and
// only then is the desktop's look said to be known.
TEST_F(PortalSettingsTest, TheInitialWaitHoldsNoThreadAndSaysTheLookIsKnownAfterHandingItOver) {
    FakeSettingsPortal portal({{{"org.freedesktop.appearance", "color-scheme"}, sdbus::Variant(std::uint32_t{1})}});
    portal.hold_reads();
    LinuxPlatform platform{WindowingModes{WindowingModes::headless}};
    std::vector<std::string> seen;
    std::optional<std::vector<std::string>> seen_when_known;
    vorna::testing::run_platform_script(platform, [&]() -> kelv::Task<void> {
        auto source = XDPEventSource::create(
            platform.loop_handle(),
            [&](const PortalSettingEvent* event) {
                if (event != nullptr) seen.push_back(describe(*event));
            },
            std::chrono::minutes(10), [&] { seen_when_known = seen; });
        EXPECT_TRUE(source);
        kelv::Task<bool> read_waits =
            vorna::testing::wait_for(platform.foreground_executor(), [&] { return portal.reads_held() > 0; });
        EXPECT_TRUE(co_await read_waits) << "the main loop turns while the portal holds its answer";
        EXPECT_FALSE(seen_when_known);
        portal.release_reads();
        kelv::Task<bool> known =
            vorna::testing::wait_for(platform.foreground_executor(), [&] { return seen_when_known.has_value(); });
        EXPECT_TRUE(co_await known);
    });
    EXPECT_EQ(seen_when_known, (std::vector<std::string>{"dark"}));
}

} // namespace
} // namespace kelv::linux_platform
