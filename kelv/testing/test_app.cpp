#include "kelv/testing/test_app.h"

#include "base/utf8.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "kelv/paint/painter.h"

namespace kelv {

TestApp::TestApp(TestPlatformOptions options) {
    auto platform = std::make_unique<TestPlatform>(options);
    platform_ = platform.get();
    app_ = std::make_unique<App>(std::move(platform));
}

TestApp::~TestApp() {
    app_.reset();
}

WindowId TestApp::open_window(Size size, std::function<AnyElement(Window&, App&)> render) {
    auto id = app_->open_window(WindowOptions{WindowParams{.bounds = {{0, 0}, size}}},
                                [render = std::move(render)](Window&, App&) { return render; });
    if (!id) std::abort();
    run_until_parked();
    return *id;
}

void TestApp::run_until_parked() {
    for (int round = 0; round < 100; ++round) {
        dispatcher().run_until_parked();
        bool drew = false;
        for (auto* w : platform_->windows()) {
            auto* window = app_->window(w->id());
            if (window && window->needs_redraw()) {
                w->simulate_frame_request();
                drew = true;
            }
        }
        if (!drew && !dispatcher().has_pending_work()) return;
    }
}

void TestApp::advance_clock(Duration by) {
    dispatcher().advance_clock(by);
    run_until_parked();
}

DispatchEventResult TestApp::mouse_move(WindowId w, Point p, std::optional<MouseButton> pressed) {
    auto r = platform_window(w).simulate_input(MouseMoveEvent{p, pressed, {}});
    run_until_parked();
    return r;
}

DispatchEventResult TestApp::mouse_down(WindowId w, Point p, MouseButton b, int clicks, Modifiers m) {
    auto r = platform_window(w).simulate_input(MouseDownEvent{b, p, m, clicks, false});
    run_until_parked();
    return r;
}

DispatchEventResult TestApp::mouse_up(WindowId w, Point p, MouseButton b, int clicks, Modifiers m) {
    auto r = platform_window(w).simulate_input(MouseUpEvent{b, p, m, clicks});
    run_until_parked();
    return r;
}

void TestApp::click(WindowId w, Point p, Modifiers m) {
    mouse_move(w, p);
    mouse_down(w, p, MouseButton::left, 1, m);
    mouse_up(w, p, MouseButton::left, 1, m);
}

void TestApp::click_id(WindowId w, std::string_view id) {
    auto b = bounds_of(w, id);
    if (!b) throw std::runtime_error("click_id: no element with id \"" + std::string(id) + "\" in the window");
    click(w, b->center());
}

DispatchEventResult TestApp::scroll(WindowId w, Point p, ScrollDelta delta) {
    auto r = platform_window(w).simulate_input(ScrollWheelEvent{p, delta, {}, TouchPhase::moved});
    run_until_parked();
    return r;
}

DispatchEventResult TestApp::key(WindowId w, std::string_view keystroke) {
    auto k = parse_keystroke(keystroke);
    if (!k) std::abort();
    if (k->key.size() == 1 && !k->modifiers.control && !k->modifiers.alt && !k->modifiers.platform)
        k->key_char = k->modifiers.shift ? std::string(1, char(std::toupper(k->key[0]))) : k->key;
    if (k->key == "space" && !k->modifiers.any()) k->key_char = " ";
    auto r = platform_window(w).simulate_input(KeyDownEvent{*k, false, false});
    platform_window(w).simulate_input(KeyUpEvent{*k});
    run_until_parked();
    return r;
}

void TestApp::type_text(WindowId w, std::string_view text) {
    // Each character as one key press carrying its text (UTF-8 sequences stay whole).
    for (size_t i = 0; i < text.size();) {
        size_t len = vorna::base::next_char_boundary(text, i) - i;
        std::string ch(text.substr(i, len));
        Keystroke k{ch == " " ? "space" : ch, ch, {}};
        platform_window(w).simulate_input(KeyDownEvent{k, false, false});
        i += len;
    }
    run_until_parked();
}

void TestApp::drag(WindowId w, Point from, Point to) {
    mouse_move(w, from);
    mouse_down(w, from);
    Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
    mouse_move(w, mid, MouseButton::left);
    mouse_move(w, to, MouseButton::left);
    mouse_up(w, to);
}

std::expected<void, Error> TestApp::write_png(WindowId w, const std::filesystem::path& path) {
    auto& win = window(w);
    if (win.frame_pixels().empty()) return std::unexpected(Error{"the window has not drawn a frame"});
    return kelv::write_png(path, win.frame_pixels().data(), win.frame_width(), win.frame_height(), win.frame_stride());
}

}  // namespace kelv
