// The desktop portal's settings reaching a real X11 client: the colour scheme
// and the button layout go to the common state and every window; the cursor
// and text-scale settings change nothing.
#include <gtest/gtest.h>

#include <map>

#include "linux/platform/platform.h"
#include "linux/platform/portal_setting_event.h"
#include "linux/x11/client.h"
#include "testing/fake_portal.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

using Event = PortalSettingEvent;
constexpr auto minimize = kelv::WindowButton::minimize;
constexpr auto close = kelv::WindowButton::close;

// A state no portal event produces, so every change shows.
constexpr auto initial_appearance = kelv::WindowAppearance::vibrant_light;
const kelv::WindowButtonLayout initial_layout{.left = {close}, .right = {}};
const kelv::WindowButtonLayout default_layout{};

class X11PortalSettingTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 640, .height = 480}); }

    // A client with two windows, each counting its callbacks.
    void SetUp() override {
        static LinuxPlatform platform(WindowingModes{WindowingModes::x11});
        common = platform.common();
        common->appearance = initial_appearance;
        common->button_layout = initial_layout;
        common->text_scaling_factor = 1.0f;
        auto connected = X11Client::connect(common, platform.loop_handle(), {.display = display()});
        ASSERT_TRUE(connected) << connected.error().chain();
        client = std::move(*connected);
        for (std::uint64_t id : {1u, 2u}) {
            auto opened = client->open_window(kelv::WindowId{id}, {.bounds = {{10, 10}, {120, 80}}});
            ASSERT_TRUE(opened) << opened.error().chain();
            auto* window = opened->get();
            window->on_appearance_change([this, id] { ++appearance_calls[id]; });
            window->on_button_layout_change([this, id] { ++layout_calls[id]; });
            windows[id] = std::move(*opened);
        }
    }
    void TearDown() override {
        windows.clear();
        client.reset();
    }

    void send(const Event* event) { X11Client::handle_portal_setting(client, event); }

    std::shared_ptr<LinuxCommon> common;
    std::shared_ptr<X11Client> client;
    std::map<std::uint64_t, std::unique_ptr<kelv::PlatformWindow>> windows;
    std::map<std::uint64_t, int> appearance_calls;
    std::map<std::uint64_t, int> layout_calls;
};

TEST_F(X11PortalSettingTest, EachSettingReachesTheCommonStateAndTheWindowsOrNothing) {
    struct Case {
        const char* name;
        std::optional<Event> event; // none: the channel's closed notice
        kelv::WindowAppearance appearance;
        kelv::WindowButtonLayout layout;
        int appearance_calls;
        int layout_calls;
    };
    const Case cases[] = {
        {"dark", Event{Event::Appearance{kelv::WindowAppearance::dark}}, kelv::WindowAppearance::dark, initial_layout,
         1, 0},
        {"light", Event{Event::Appearance{kelv::WindowAppearance::light}}, kelv::WindowAppearance::light,
         initial_layout, 1, 0},
        {"layout", Event{Event::ButtonLayoutText{"minimize:close"}}, initial_appearance,
         {.left = {minimize}, .right = {close}}, 0, 1},
        {"rejected layout", Event{Event::ButtonLayoutText{"menu:shade,close"}}, initial_appearance, default_layout, 0,
         1},
        {"cursor theme", Event{Event::CursorThemeName{"Adwaita"}}, initial_appearance, initial_layout, 0, 0},
        {"cursor size", Event{Event::CursorSizeValue{48}}, initial_appearance, initial_layout, 0, 0},
        {"text scale", Event{Event::TextScale{2.0f}}, initial_appearance, initial_layout, 0, 0},
        {"closed", std::nullopt, initial_appearance, initial_layout, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        appearance_calls.clear();
        layout_calls.clear();
        SetUp();
        vorna::testing::LoggedLines logged;
        send(c.event ? &*c.event : nullptr);
        EXPECT_EQ(common->appearance, c.appearance);
        EXPECT_EQ(common->button_layout, c.layout);
        EXPECT_EQ(common->text_scaling_factor, 1.0f);
        for (const auto& [id, window] : windows) {
            EXPECT_EQ(window->appearance(), c.appearance) << "window " << id;
            EXPECT_EQ(appearance_calls[id], c.appearance_calls) << "window " << id;
            EXPECT_EQ(layout_calls[id], c.layout_calls) << "window " << id;
        }
        const bool rejected = c.layout == default_layout;
        EXPECT_EQ(logged.contains("ERROR kelv_linux::linux::x11::client invalid button layout \"menu:shade,close\": "
                                  "unknown window button \"shade\""),
                  rejected)
            << (logged.lines.empty() ? "" : logged.lines.back());
    }
}

TEST_F(X11PortalSettingTest, ACallbackKeepsItsSlotAndMayCloseAnotherWindow) {
    // Window 1 installs a replacement during its call; the replacement is dropped.
    int replacement_calls = 0;
    windows[1]->on_appearance_change([this, &replacement_calls] {
        ++appearance_calls[1];
        windows[1]->on_appearance_change([&replacement_calls] { ++replacement_calls; });
    });
    const Event dark{Event::Appearance{kelv::WindowAppearance::dark}};
    send(&dark);
    send(&dark);
    EXPECT_EQ(appearance_calls[1], 2);
    EXPECT_EQ(replacement_calls, 0);
    EXPECT_EQ(appearance_calls[2], 2);

    // Whichever window is told first closes the other, which is then not told.
    for (std::uint64_t id : {1u, 2u}) {
        windows[id]->on_button_layout_change([this, id] {
            ++layout_calls[id];
            windows.erase(3 - id);
        });
    }
    const Event layout{Event::ButtonLayoutText{":close"}};
    send(&layout);
    EXPECT_EQ(layout_calls[1] + layout_calls[2], 1);
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(common->button_layout, (kelv::WindowButtonLayout{.left = {}, .right = {close}}));
}

TEST_F(X11PortalSettingTest, AGoneClientIgnoresEvents) {
    std::weak_ptr<X11Client> weak = client;
    windows.clear();
    client.reset();
    const Event dark{Event::Appearance{kelv::WindowAppearance::dark}};
    X11Client::handle_portal_setting(weak, &dark);
    EXPECT_EQ(common->appearance, initial_appearance);
}

// The client and a fake portal on a private session bus: the desktop's look
// is there before the program can open its first window, and changes follow.
class X11PortalOnBusTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() { start_server({.width = 320, .height = 240}); }
};

TEST_F(X11PortalOnBusTest, TheClientStartsWithTheDesktopsLookAndFollowsItsChanges) {
    vorna::testing::PrivateBuses buses;
    ASSERT_TRUE(buses.ok());
    vorna::testing::FakeSettingsPortal portal({
        {{"org.freedesktop.appearance", "color-scheme"}, sdbus::Variant(std::uint32_t{1})},
        {{"org.gnome.desktop.wm.preferences", "button-layout"}, sdbus::Variant(std::string("close:"))},
    });
    std::optional<kelv::WindowAppearance> at_launch;
    std::optional<kelv::WindowButtonLayout> layout_at_launch;
    bool followed = false;
    vorna::testing::run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        // What a first window opened once the look is known starts with.
        app.platform().when_desktop_look_known([&] {
            at_launch = app.platform().window_appearance();
            layout_at_launch = app.platform().button_layout();
        });
        kelv::Task<bool> known = vorna::testing::wait_until(app, [&] { return at_launch.has_value(); });
        EXPECT_TRUE(co_await known);
        // The change signal is followed once the listener has subscribed, a moment after the reads.
        for (int attempt = 0; attempt < 50 && !followed; ++attempt) {
            portal.change("org.freedesktop.appearance", "color-scheme", std::uint32_t{0});
            followed = co_await vorna::testing::wait_until(
                app, [&] { return app.platform().window_appearance() == kelv::WindowAppearance::light; },
                std::chrono::milliseconds(100));
        }
    });
    EXPECT_EQ(at_launch, kelv::WindowAppearance::dark);
    EXPECT_EQ(layout_at_launch, (kelv::WindowButtonLayout{.left = {close}, .right = {}}));
    EXPECT_TRUE(followed);
}

} // namespace
} // namespace kelv::linux_platform
