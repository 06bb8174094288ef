// The headless client and its windows: windows can be opened, sized, titled
// and handed a text-input handler, but nothing is drawn or shown and no input
// ever arrives. Every headless window holds a reference to its client, which
// is how the platform sees that headless windows are open.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kelv/platform/platform_window.h"

namespace kelv::linux_platform {

struct HeadlessClient {};

class HeadlessWindow : public kelv::PlatformWindow {
public:
    HeadlessWindow(std::shared_ptr<HeadlessClient> client, kelv::Bounds bounds)
        : client_(std::move(client)), bounds_(bounds) {}

    kelv::Bounds bounds() const override { return bounds_; }
    bool is_maximized() const override { return false; }
    kelv::WindowBounds window_bounds() const override { return {kelv::WindowBounds::State::windowed, bounds_}; }
    kelv::Size content_size() const override { return bounds_.size; }
    void resize(kelv::Size size) override { bounds_.size = size; }
    float scale_factor() const override { return 1.0f; }
    kelv::WindowAppearance appearance() const override { return kelv::WindowAppearance::dark; }
    std::shared_ptr<kelv::PlatformDisplay> display() const override { return nullptr; }
    kelv::Point mouse_position() const override { return {}; }
    kelv::Modifiers modifiers() const override { return {}; }
    bool capslock() const override { return false; }

    void set_input_handler(std::unique_ptr<kelv::TextInputHandler> handler) override {
        input_handler_ = std::move(handler);
    }
    std::unique_ptr<kelv::TextInputHandler> take_input_handler() override { return std::move(input_handler_); }
    void update_ime_position(kelv::Bounds) override {}

    void activate() override {}
    void request_attention() override {}
    bool is_active() const override { return false; }
    bool is_occluded() const override { return true; }
    bool is_hovered() const override { return false; }
    kelv::WindowBackgroundAppearance background_appearance() const override {
        return kelv::WindowBackgroundAppearance::opaque;
    }
    void set_title(std::string_view title) override { title_ = std::string(title); }
    std::string title() const override { return title_.value_or(std::string()); }
    void set_app_id(std::string_view) override {}
    void set_background_appearance(kelv::WindowBackgroundAppearance) override {}
    void minimize() override {}
    void zoom() override {}
    void toggle_fullscreen() override { fullscreen_ = !fullscreen_; }
    bool is_fullscreen() const override { return fullscreen_; }
    kelv::WindowBounds inner_window_bounds() const override { return window_bounds(); }
    void request_decorations(kelv::DecorationsRequest) override {}
    kelv::WindowDecorations window_decorations() const override { return {}; }
    kelv::WindowControls window_controls() const override { return {}; }
    void set_client_inset(float) override {}
    void show_window_menu(kelv::Point) override {}
    void start_window_move() override {}
    void start_window_resize(kelv::ResizeEdge) override {}
    bool start_drag_out(std::vector<std::filesystem::path>) override { return false; }
    std::expected<void, kelv::Error> show() override { return {}; }
    void play_bell() override {}

    void draw(const kelv::FrameBuffer&) override {}

    // Nothing is ever delivered, so callbacks are dropped as they arrive.
    void on_request_frame(std::move_only_function<void(kelv::FrameRequestOptions)>) override {}
    void on_input(std::move_only_function<kelv::DispatchEventResult(kelv::InputEvent)>) override {}
    void on_active_status_change(std::move_only_function<void(bool)>) override {}
    void on_occlusion_change(std::move_only_function<void(bool)>) override {}
    void on_hover_change(std::move_only_function<void(bool)>) override {}
    void on_resize(std::move_only_function<void(kelv::Size, float)>) override {}
    void on_window_state_change(std::move_only_function<void()>) override {}
    void on_should_close(std::move_only_function<bool()>) override {}
    void on_close(std::move_only_function<void()>) override {}
    void on_appearance_change(std::move_only_function<void()>) override {}
    void on_button_layout_change(std::move_only_function<void()>) override {}

    void create_accessibility_adapter(kelv::AccessibilityHandlers) override {}
    void update_accessibility_tree(kelv::AccessibilityTreeUpdate) override {}

private:
    std::optional<std::string> title_;
    std::shared_ptr<HeadlessClient> client_;
    kelv::Bounds bounds_;
    std::unique_ptr<kelv::TextInputHandler> input_handler_;
    bool fullscreen_ = false;
};

} // namespace kelv::linux_platform
