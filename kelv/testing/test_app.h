#pragma once
// A test harness over the test platform: one app, windows of a fixed size, synthetic
// input through the real dispatch path, lookups by element id, running the executors
// until idle with a virtual clock, and writing frames as PNG.

#include <filesystem>
#include <memory>
#include <string_view>

#include "kelv/app/app.h"
#include "kelv/testing/test_platform.h"
#include "kelv/window/window.h"

namespace kelv {

class TestApp {
public:
    explicit TestApp(TestPlatformOptions options = {});
    ~TestApp();

    App& app() { return *app_; }
    TestPlatform& platform() { return *platform_; }
    TestDispatcher& dispatcher() { return platform_->dispatcher(); }

    // Opens a window of `size` at scale 1 showing `render`, and draws it once.
    WindowId open_window(Size size, std::function<AnyElement(Window&, App&)> render);
    template <class V>
    WindowId open_view(Size size, Entity<V> v) {
        return open_window(size, view_renderer(std::move(v)));
    }
    Window& window(WindowId id) { return *app_->window(id); }
    TestPlatformWindow& platform_window(WindowId id) { return *platform_->window(id); }

    // Runs queued work, then redraws every window that changed, until nothing is left.
    void run_until_parked();
    void advance_clock(Duration by);

    // Input, delivered as the platform delivers it; each runs until parked afterwards.
    DispatchEventResult mouse_move(WindowId w, Point p, std::optional<MouseButton> pressed = std::nullopt);
    DispatchEventResult mouse_down(WindowId w, Point p, MouseButton b = MouseButton::left, int clicks = 1, Modifiers m = {});
    DispatchEventResult mouse_up(WindowId w, Point p, MouseButton b = MouseButton::left, int clicks = 1, Modifiers m = {});
    void click(WindowId w, Point p, Modifiers m = {});
    // Clicks the centre of the element with this id. A missing id throws std::runtime_error
    // naming it, which GoogleTest reports as the failure of the running test.
    void click_id(WindowId w, std::string_view id);
    DispatchEventResult scroll(WindowId w, Point p, ScrollDelta delta);
    // Types a keystroke text such as "ctrl-s" or "a"; plain printable keys carry their text.
    DispatchEventResult key(WindowId w, std::string_view keystroke);
    void type_text(WindowId w, std::string_view text);
    void drag(WindowId w, Point from, Point to);

    std::optional<Bounds> bounds_of(WindowId w, std::string_view id) { return window(w).element_bounds(id); }
    [[nodiscard]] std::expected<void, Error> write_png(WindowId w, const std::filesystem::path& path);

private:
    TestPlatform* platform_;
    std::unique_ptr<App> app_;
};

}  // namespace kelv
