// Pointer cursors on Xvfb: a small theme written by the test, cursors that
// kelv asks for while xdotool moves the pointer, and what the server then
// shows (read back through XFixes).
#include <gtest/gtest.h>

#include <xcb/xfixes.h>

#include <cstdlib>
#include <vector>

#include "test_support/temp_folder.h"
#include "testing/cursor_theme.h"
#include "testing/x11_app.h"

namespace kelv::linux_platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::run_x11_app;
using vorna::testing::wait_until;
using vorna::testing::x11_window;
using vorna::testing::xdotool;

// One colour per cursor file, so the image the server shows names the file.
const vorna::testing::ThemeCursor theme_cursors[] = {
    {"left_ptr", 0x101010}, {"xterm", 0x20c020}, {"hand2", 0x2020c0}, {"not-allowed", 0xc02020}};

void write_theme(const vorna::testing::TempFolder& folder) {
    vorna::testing::write_cursor_theme(folder, "default", theme_cursors);
}

// The colour in the middle of the cursor the server shows now; none for a
// cursor that is not one of the theme's (the invisible one, X's default).
std::optional<std::uint32_t> shown_cursor(xcb_connection_t* c) {
    auto version = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr);
    std::free(version);
    auto* image = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    if (image == nullptr) return std::nullopt;
    std::optional<std::uint32_t> color;
    if (image->width == 8 && image->height == 8) {
        color = xcb_xfixes_get_cursor_image_cursor_image(image)[4 * 8 + 4] & 0xffffff;
    }
    std::free(image);
    return color;
}

class X11CursorTest : public vorna::testing::XvfbSuite {
protected:
    static void SetUpTestSuite() {
        write_theme(theme());
        ::setenv("XCURSOR_PATH", theme().path().c_str(), 1);
        ::setenv("XCURSOR_THEME", "default", 1);
        start_server({.width = 640, .height = 480});
    }
    static void TearDownTestSuite() {
        ::unsetenv("XCURSOR_PATH");
        ::unsetenv("XCURSOR_THEME");
        XvfbSuite::TearDownTestSuite();
    }
    static vorna::testing::TempFolder& theme() {
        static vorna::testing::TempFolder folder;
        return folder;
    }
};

TEST_F(X11CursorTest, StylesShowTheirThemeCursorAndHideUntilTheMouseMoves) {
    vorna::testing::LoggedLines logged;
    run_x11_app(display(), [&](kelv::App& app) -> kelv::Task<void> {
        // Three bands: a text field, a button, and a menu area whose
        // "context-menu" the theme lacks.
        auto id = app.open_window(
            {.params = {.bounds = {{0, 0}, {300, 100}}, .title = std::string("cursors")}},
            [](kelv::Window&, kelv::App&) {
                return [](kelv::Window&, kelv::App&) -> kelv::AnyElement {
                    // Only boxes that take the pointer are hit, so each band listens for clicks.
                    const auto band = [](kelv::CursorStyle style) {
                        return kelv::div().w(kelv::px(100.f)).h_full().cursor(style).on_click(
                            [](const kelv::ClickEvent&, kelv::Window&, kelv::App&) {});
                    };
                    return kelv::div()
                        .size_full()
                        .flex_row()
                        .child(band(kelv::CursorStyle::ibeam))
                        .child(band(kelv::CursorStyle::pointing_hand))
                        .child(band(kelv::CursorStyle::contextual_menu));
                };
            });
        EXPECT_TRUE(id);
        if (!id) co_return;
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.window(*id)->frames_drawn() > 0; }));
        const std::string window = std::to_string(x11_window(app, *id).x_window());
        auto* client = dynamic_cast<X11Client*>(dynamic_cast<LinuxPlatform&>(app.platform()).client().display.get());
        EXPECT_NE(client, nullptr);
        if (client == nullptr) co_return;
        xcb_connection_t* c = client->connection();

        struct Stop {
            int x;
            std::uint32_t rgb;
            const char* what;
        };
        // "text" is missing, so "xterm"; "pointer" and "hand" are missing, so "hand2";
        // the menu area falls back to left_ptr.
        for (const Stop stop : {Stop{50, 0x20c020, "text beam"}, Stop{150, 0x2020c0, "pointing hand"},
                                Stop{250, 0x101010, "context menu falls back"}, Stop{60, 0x20c020, "text beam again"}}) {
            EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", window, std::to_string(stop.x), "50"}));
            EXPECT_TRUE(co_await wait_until(app, [&] { return shown_cursor(c) == stop.rgb; })) << stop.what;
        }
        // The fallback is logged once for the style, never again from the cache.
        EXPECT_TRUE(logged.contains(
            "X11: error loading cursor icon, falling back on default icon 'left_ptr': did not find cursor icons "
            "[\"context-menu\"]"));
        EXPECT_TRUE(logged.contains("XCURSOR_PATH overrides the default icon search"));

        // The same style twice sends nothing.
        const auto sent = client->cursor_changes_sent();
        app.platform().set_cursor_style(kelv::CursorStyle::ibeam);
        EXPECT_EQ(client->cursor_changes_sent(), sent);

        // Typing hides the cursor until the pointer moves, which shows the style again.
        app.platform().hide_cursor_until_mouse_moves();
        EXPECT_FALSE(app.platform().is_cursor_visible());
        EXPECT_TRUE(co_await wait_until(app, [&] { return shown_cursor(c) == std::nullopt; }));
        app.platform().hide_cursor_until_mouse_moves(); // a second hide does nothing
        EXPECT_EQ(client->cursor_changes_sent(), sent + 1);
        EXPECT_TRUE(xdotool(display(), {"mousemove", "--window", window, "70", "50"}));
        EXPECT_TRUE(co_await wait_until(app, [&] { return app.platform().is_cursor_visible(); }));
        EXPECT_TRUE(co_await wait_until(app, [&] { return shown_cursor(c) == 0x20c020u; }));

        int fallbacks = 0;
        for (const auto& line : logged.snapshot()) fallbacks += line.find("context-menu") != std::string::npos;
        EXPECT_EQ(fallbacks, 1);
    });
}

} // namespace
} // namespace kelv::linux_platform
