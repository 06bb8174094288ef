#include "ui/script/drag_probes.h"

#include <gtest/gtest.h>

#include "kelv/testing/test_app.h"

namespace vorna::ui {
namespace {

TEST(ScriptInput, ReachesTheWindowAsPlatformInputWhileItIsOpen) {
    kelv::TestApp t;
    int presses = 0;
    const kelv::WindowId window = t.open_window({200, 100}, [&](kelv::Window&, kelv::App&) {
        return kelv::div().id("target").size_full().on_mouse_down(kelv::MouseButton::left,
                                                                   [&](const kelv::MouseDownEvent&, kelv::Window&, kelv::App&) { ++presses; });
    });
    t.run_until_parked();
    kelv::AsyncApp app(t.app());
    ASSERT_TRUE(dispatch_script_input(app, window, kelv::MouseDownEvent{.position = {10, 10}}).has_value());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(script_drag_active(app, window), false);

    t.app().close_window(window);
    EXPECT_EQ(dispatch_script_input(app, window, kelv::MouseDownEvent{.position = {10, 10}}).error(), "window not found");
    EXPECT_EQ(script_drag_active(app, window).error(), "window not found");
}

} // namespace
} // namespace vorna::ui
