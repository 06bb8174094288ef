// Cursors and desktop settings of the Wayland client against the recording
// compositor: with the cursor-shape protocol the client names shapes, without
// it it draws icons of a theme the test writes (read back as the requests on
// the cursor surface), and the desktop's settings reach the common state, the
// windows and the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "linux/log/log.h"
#include "test_support/scoped_env.h"
#include "testing/cursor_theme.h"
#include "testing/fake_portal.h"
#include "testing/wayland_client_fixture.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

using vorna::testing::AnnouncedGlobal;
using vorna::testing::ThemeCursor;
using vorna::testing::usual_globals;

constexpr std::uint32_t enter_serial = 20;

class WaylandCursorTest : public WaylandClientTest {
protected:
    // A theme of left_ptr (24 px with hotspot (4, 4), 48 px with (9, 9)) and
    // the text beam's second name, "xterm"; a second theme of left_ptr only.
    void SetUp() override {
        WaylandClientTest::SetUp();
        const ThemeCursor cursors[] = {
            {"left_ptr", 0x101010, {{24, 4, 4}, {32, 6, 6}, {48, 9, 9}}},
            {"xterm", 0x20c020, {{24, 2, 10}, {48, 5, 21}}},
        };
        vorna::testing::write_cursor_theme(theme_, "test-theme", cursors);
        const ThemeCursor bare[] = {{"left_ptr", 0xc02020, {{24, 1, 1}}}};
        vorna::testing::write_cursor_theme(theme_, "bare", bare);
        env_.set("XCURSOR_PATH", theme_.path().string()).set("XCURSOR_THEME", "test-theme").set("XCURSOR_SIZE",
                                                                                                  std::nullopt);
        // A real platform's common state, set back to the defaults each test.
        static LinuxPlatform platform(WindowingModes{WindowingModes::wayland});
        common_ = platform.common();
        common_->appearance = kelv::WindowAppearance::light;
        common_->button_layout = {};
        common_->text_scaling_factor = 1.0f;
        common_->on_text_scaling_factor_changed = nullptr;
    }

    // A client with one window and a pointer; `shapes`: the compositor offers cursor shapes.
    void start(bool shapes) {
        auto globals = usual_globals();
        if (shapes) {
            globals.push_back({"wp_cursor_shape_manager_v1", 1});
        }
        start_compositor(globals);
        auto connected = connect();
        ASSERT_TRUE(connected) << connected.error().chain();
        client_ = *connected;
        window_ = open_window(1);
        compositor_->run([&] {
            window_surface_ = compositor_->last("wl_surface");
            wl_seat_send_capabilities(compositor_->last("wl_seat"), WL_SEAT_CAPABILITY_POINTER);
        });
        sync(client_);
    }
    std::unique_ptr<WaylandWindow> open_window(std::uint64_t id, std::optional<std::uint64_t> parent = std::nullopt) {
        kelv::WindowParams params{.bounds = {{0, 0}, {200, 100}}};
        if (parent) {
            params.kind = kelv::WindowKind::dialog;
            params.parent = kelv::WindowId{*parent};
        }
        auto window = client_->open_window(kelv::WindowId{id}, params);
        EXPECT_TRUE(window) << window.error().chain();
        return std::unique_ptr<WaylandWindow>(static_cast<WaylandWindow*>(window->release()));
    }
    // The window's surface on an output of integer `scale`.
    void put_on_output(std::int32_t scale) {
        compositor_->run([&] {
            auto* output = compositor_->last("wl_output");
            wl_output_send_geometry(output, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "make", "model", 0);
            wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 1920, 1080, 60000);
            wl_output_send_scale(output, scale);
            wl_output_send_done(output);
        });
        sync(client_);
        compositor_->run([&] { wl_surface_send_enter(window_surface_, compositor_->last("wl_output")); });
        sync(client_);
    }
    void pointer_enter() {
        compositor_->run([&] {
            wl_pointer_send_enter(compositor_->last("wl_pointer"), enter_serial, window_surface_,
                                  wl_fixed_from_int(10), wl_fixed_from_int(10));
            wl_pointer_send_frame(compositor_->last("wl_pointer"));
        });
        sync(client_);
    }
    void move_to(int x) {
        compositor_->run([&] {
            wl_pointer_send_motion(compositor_->last("wl_pointer"), 0, wl_fixed_from_int(x), wl_fixed_from_int(10));
            wl_pointer_send_frame(compositor_->last("wl_pointer"));
        });
        sync(client_);
    }
    void pointer_leave() {
        compositor_->run([&] { wl_pointer_send_leave(compositor_->last("wl_pointer"), 21, window_surface_); });
        sync(client_);
    }
    // What went to the pointer and the cursor surface (or the shape device), in order.
    std::vector<std::string> cursor_requests() {
        sync(client_);
        std::vector<std::string> found;
        for (const auto& line : compositor_->requests()) {
            if (line.starts_with("wl_pointer.set_cursor") || line.starts_with("wp_cursor_shape_device_v1.set_shape") ||
                line.starts_with("wl_surface.set_buffer_scale") || line.starts_with("wl_surface.attach @wl_buffer") ||
                line.starts_with("wl_surface.damage ")) {
                found.push_back(line);
            }
        }
        compositor_->clear_requests();
        return found;
    }
    void setting(PortalSettingEvent::Appearance value) { client_->handle_desktop_setting({value}); }

    vorna::testing::TempFolder theme_;
    vorna::testing::ScopedEnv env_;
    std::shared_ptr<WaylandClient> client_;
    std::unique_ptr<WaylandWindow> window_;
    wl_resource* window_surface_ = nullptr;
};

TEST_F(WaylandCursorTest, WithShapesTheStyleIsNamedAndNoThemeImageIsAttached) {
    start(true);
    compositor_->clear_requests();
    pointer_enter();
    client_->set_cursor_style(kelv::CursorStyle::ibeam);
    client_->set_cursor_style(kelv::CursorStyle::ibeam); // unchanged: nothing sent
    client_->set_cursor_style(kelv::CursorStyle::resize_up_right_down_left);
    client_->hide_cursor_until_mouse_moves();
    EXPECT_FALSE(client_->is_cursor_visible());
    client_->set_cursor_style(kelv::CursorStyle::pointing_hand); // kept for when the cursor comes back
    move_to(12);
    EXPECT_TRUE(client_->is_cursor_visible());
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wp_cursor_shape_device_v1.set_shape 20 1",
                                     "wp_cursor_shape_device_v1.set_shape 20 9",
                                     "wp_cursor_shape_device_v1.set_shape 20 28",
                                     "wl_pointer.set_cursor 20 null 0 0",
                                     "wp_cursor_shape_device_v1.set_shape 20 4",
                                 }));
}

TEST_F(WaylandCursorTest, ThemeIconsAreLoadedOncePerSizeAtTheOutputScaleWithTheHotspotHalved) {
    start(false);
    ASSERT_NE(client_->cursor_theme(), nullptr);
    EXPECT_EQ(client_->cursor_theme()->theme_loads(), 1);
    EXPECT_EQ(client_->cursor_theme()->loaded_size(), 24u);
    put_on_output(2);
    compositor_->clear_requests();
    pointer_enter();
    EXPECT_EQ(client_->cursor_theme()->loaded_size(), 48u);
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wl_surface.set_buffer_scale 2",
                                     "wl_pointer.set_cursor 20 @wl_surface 4 4",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 48 48",
                                 }));
    // "text" is missing from the theme, so its second name; the 48 px theme is not loaded again.
    client_->set_cursor_style(kelv::CursorStyle::ibeam);
    pointer_leave();
    pointer_enter();
    EXPECT_EQ(client_->cursor_theme()->theme_loads(), 2);
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wl_surface.set_buffer_scale 2",
                                     "wl_pointer.set_cursor 20 @wl_surface 2 10",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 48 48",
                                     "wl_surface.set_buffer_scale 2",
                                     "wl_pointer.set_cursor 20 @wl_surface 2 10",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 48 48",
                                 }));
}

TEST_F(WaylandCursorTest, AStyleTheThemeLacksShowsLeftPtrAndNamesWhatWasTried) {
    start(false);
    pointer_enter();
    cursor_requests();
    vorna::testing::LoggedLines logged;
    client_->set_cursor_style(kelv::CursorStyle::closed_hand);
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wl_surface.set_buffer_scale 1",
                                     "wl_pointer.set_cursor 20 @wl_surface 4 4",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 24 24",
                                 }));
    EXPECT_TRUE(logged.contains("WARN kelv_linux::linux::platform wayland: Unable to get cursor icon [\"closedhand\", "
                                "\"grabbing\", \"hand2\"]. Using default cursor icon: 'left_ptr'"))
        << (logged.lines.empty() ? "" : logged.lines.back());
}

TEST_F(WaylandCursorTest, AHiddenCursorComesBackOnMotionAndAModalBlockedWindowShowsTheArrow) {
    start(false);
    pointer_enter();
    client_->set_cursor_style(kelv::CursorStyle::ibeam);
    cursor_requests();
    client_->hide_cursor_until_mouse_moves();
    client_->hide_cursor_until_mouse_moves(); // already hidden: nothing more
    EXPECT_EQ(cursor_requests(), std::vector<std::string>{"wl_pointer.set_cursor 20 null 0 0"});
    move_to(30);
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wl_surface.set_buffer_scale 1",
                                     "wl_pointer.set_cursor 20 @wl_surface 2 10",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 24 24",
                                 }));

    // A modal dialog blocks the window: motion over it turns the cursor into the arrow once,
    // and the framework's styles for it are refused while the dialog is open.
    auto dialog = open_window(2, 1);
    cursor_requests();
    move_to(40);
    move_to(50);
    client_->set_cursor_style(kelv::CursorStyle::pointing_hand);
    EXPECT_EQ(client_->cursor_style(), kelv::CursorStyle::arrow);
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wl_surface.set_buffer_scale 1",
                                     "wl_pointer.set_cursor 20 @wl_surface 4 4",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 24 24",
                                 }));
}

TEST_F(WaylandCursorTest, CursorSettingsReloadTheThemeThatTheNextIconComesFrom) {
    start(false);
    pointer_enter();
    cursor_requests();
    client_->handle_desktop_setting({PortalSettingEvent::CursorSizeValue{32}});
    EXPECT_EQ(client_->cursor_theme()->loaded_size(), 32u);
    client_->set_cursor_style(kelv::CursorStyle::resize_row); // missing: left_ptr at 32
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wl_surface.set_buffer_scale 1",
                                     "wl_pointer.set_cursor 20 @wl_surface 6 6",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 32 32",
                                 }));
    // Sizes no desktop sets are refused rather than asking for huge buffers.
    for (std::int32_t size : {0, -5, 100000}) {
        client_->handle_desktop_setting({PortalSettingEvent::CursorSizeValue{size}});
        EXPECT_EQ(client_->cursor_theme()->size(), 32u) << size;
    }
    const int loads = client_->cursor_theme()->theme_loads();
    client_->handle_desktop_setting({PortalSettingEvent::CursorThemeName{"bare"}});
    EXPECT_EQ(client_->cursor_theme()->theme_loads(), loads + 1);
    client_->set_cursor_style(kelv::CursorStyle::ibeam); // "bare" has no text beam either
    EXPECT_EQ(cursor_requests(), (std::vector<std::string>{
                                     "wl_surface.set_buffer_scale 1",
                                     "wl_pointer.set_cursor 20 @wl_surface 1 1",
                                     "wl_surface.attach @wl_buffer 0 0",
                                     "wl_surface.damage 0 0 24 24",
                                 }));
}

TEST_F(WaylandCursorTest, AppearanceButtonLayoutAndTextScaleReachTheCommonStateAndTheWindows) {
    start(true);
    int appearance_calls = 0, layout_calls = 0;
    std::vector<float> factors;
    window_->on_appearance_change([&] { ++appearance_calls; });
    window_->on_button_layout_change([&] { ++layout_calls; });
    common_->on_text_scaling_factor_changed = [&](float factor) { factors.push_back(factor); };

    setting({kelv::WindowAppearance::dark});
    EXPECT_EQ(common_->appearance, kelv::WindowAppearance::dark);
    EXPECT_EQ(window_->appearance(), kelv::WindowAppearance::dark);
    EXPECT_EQ(appearance_calls, 1);

    client_->handle_desktop_setting({PortalSettingEvent::ButtonLayoutText{"close:minimize"}});
    EXPECT_EQ(common_->button_layout,
              (kelv::WindowButtonLayout{.left = {kelv::WindowButton::close}, .right = {kelv::WindowButton::minimize}}));
    vorna::testing::LoggedLines logged;
    client_->handle_desktop_setting({PortalSettingEvent::ButtonLayoutText{"menu:shade,close"}});
    EXPECT_EQ(common_->button_layout, kelv::WindowButtonLayout{});
    EXPECT_EQ(layout_calls, 2);
    EXPECT_TRUE(logged.contains("ERROR kelv_linux::linux::wayland::client invalid button layout \"menu:shade,close\": "
                                "unknown window button \"shade\""));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float factor : {1.25f, 1.25f, 1.0f, nan, nan}) {
        client_->handle_desktop_setting({PortalSettingEvent::TextScale{factor}});
    }
    ASSERT_EQ(factors.size(), 4u); // the repeated 1.25 changes nothing; NaN never equals itself
    EXPECT_EQ(factors[0], 1.25f);
    EXPECT_EQ(factors[1], 1.0f);
    EXPECT_TRUE(std::isnan(factors[2]) && std::isnan(factors[3]));
}

TEST_F(WaylandCursorTest, TheDesktopsLookOnThePortalIsThereWhenTheClientHasStarted) {
    vorna::testing::PrivateBuses buses;
    ASSERT_TRUE(buses.ok());
    vorna::testing::FakeSettingsPortal portal({
        {{"org.freedesktop.appearance", "color-scheme"}, sdbus::Variant(std::uint32_t{1})},
        {{"org.gnome.desktop.interface", "cursor-size"}, sdbus::Variant(std::int32_t{32})},
        {{"org.gnome.desktop.interface", "text-scaling-factor"}, sdbus::Variant(1.5)},
    });
    start(false);
    // The initial values come through the loop; the client says when they are in.
    while (!common_->desktop_look_known) {
        ASSERT_TRUE(loop_->dispatch(std::nullopt));
    }
    EXPECT_EQ(common_->appearance, kelv::WindowAppearance::dark);
    EXPECT_EQ(common_->text_scaling_factor, 1.5f);
    EXPECT_EQ(client_->cursor_theme()->loaded_size(), 32u);
}

} // namespace
} // namespace kelv::linux_platform
