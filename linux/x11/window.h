// One top-level X11 window behind kelv's window interface. The state is
// shared between the framework's handle (X11Window, which destroys the
// window when dropped) and the client's window registry, which holds it
// weakly; callbacks are always taken out of their slot while they run, so a
// callback may replace itself, and even drop the window.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "kelv/executor/executor.h"
#include "kelv/platform/platform_window.h"
#include "linux/x11/atoms.h"
#include "linux/x11/connection.h"
#include "linux/x11/shm_presenter.h"

namespace kelv::linux_platform {

class X11Client;

struct X11WindowCallbacks {
    std::move_only_function<void(kelv::FrameRequestOptions)> request_frame;
    std::move_only_function<kelv::DispatchEventResult(kelv::InputEvent)> input;
    std::move_only_function<void(bool)> active_status;
    std::move_only_function<void(bool)> occlusion;
    std::move_only_function<void(bool)> hover;
    std::move_only_function<void(kelv::Size, float)> resize;
    std::move_only_function<void()> window_state;
    std::move_only_function<bool()> should_close;
    std::move_only_function<void()> close;
    std::move_only_function<void()> appearance;
    std::move_only_function<void()> button_layout;
};

// What the client hands a new window.
struct X11WindowSetup {
    std::weak_ptr<X11Client> client;
    XcbConnection connection;
    X11Atoms atoms{};
    int screen_index = 0;
    float scale_factor = 1.0f;
    bool client_decorations_possible = false;
    bool pinch_gestures = false;
    kelv::WindowAppearance appearance = kelv::WindowAppearance::light;
    bool allow_shm = true;
    std::optional<kelv::ForegroundExecutor> foreground;
};

struct X11WindowState : std::enable_shared_from_this<X11WindowState> {
    std::weak_ptr<X11Client> client;
    XcbConnection connection;
    X11Atoms atoms{};
    kelv::WindowId handle;
    xcb_window_t x_window = 0;
    xcb_window_t x_root_window = 0;
    xcb_visualid_t visual_id = 0;
    std::uint8_t depth = 24;
    xcb_colormap_t own_colormap = 0;
    std::uint32_t sync_counter = 0;
    bool sync_request_pending = false;
    std::int64_t last_sync_request = 0;
    float scale_factor = 1.0f;
    kelv::Bounds bounds;
    std::optional<ShmPresenter> presenter;
    std::unique_ptr<kelv::TextInputHandler> input_handler;
    // The caret rectangle of the focused text input (logical pixels), where
    // the input method puts its candidate window.
    std::optional<kelv::Bounds> ime_area;
    std::shared_ptr<X11WindowState> parent;
    std::set<xcb_window_t> children; // open modal dialogs over this window
    std::array<std::uint32_t, 4> last_frame_extents{};
    bool maximized_vertical = false;
    bool maximized_horizontal = false;
    bool hidden = false;
    bool focused = false;
    bool fullscreen = false;
    bool occluded = true;
    bool force_render = false;
    // The framework asked for a frame since the refresh timer last ticked; a
    // tick that finds none stops the timer until the next ask.
    bool frame_wanted = true;
    bool client_decorations_possible = false;
    bool client_side_decorations = false;
    bool destroyed = false;
    kelv::WindowAppearance appearance = kelv::WindowAppearance::light;
    kelv::WindowBackgroundAppearance background = kelv::WindowBackgroundAppearance::opaque;
    std::string title;
    X11WindowCallbacks callbacks;
    std::optional<kelv::AccessibilityTreeUpdate> accessibility_tree;
    std::optional<kelv::ForegroundExecutor> foreground;

    bool blocked_by_modal_child() const { return !children.empty(); }
    bool is_maximized() const { return !hidden && maximized_vertical && maximized_horizontal; }

    // Delivers input unless a modal dialog blocks the window; typed text the
    // framework let through goes to the text input handler.
    void handle_input(kelv::InputEvent event);
    void set_active(bool focused);
    void set_hovered(bool hovered);
    void set_occluded(bool occluded);
    bool should_close();
    // Closes open modal dialogs first (innermost first), then this window once.
    void close_with_children();
    // Asks the framework for a frame, adding a pending forced render.
    void refresh(kelv::FrameRequestOptions options = {});
    void report_resize();
    // Reads _NET_WM_STATE into the state flags.
    std::expected<void, kelv::Error> reload_wm_state();
    // Shows the last presented frame again (Expose).
    void repaint();
    void commit_text(std::string_view text);
    void set_preedit(std::string_view text);
    void clear_preedit();
    // Destroys the server window and leaves the client's registry; dialogs
    // still open over it are closed from a later main-thread task. Its own
    // callbacks are not called any more: the framework has let go of the
    // window they belong to. Idempotent.
    void destroy();
};

class X11Window : public kelv::PlatformWindow {
public:
    // Creates the X window (unmapped) with its properties; the caller registers it.
    static std::expected<std::unique_ptr<X11Window>, kelv::Error>
    create(kelv::WindowId handle, const kelv::WindowParams& params, const X11WindowSetup& setup, xcb_window_t id,
           std::shared_ptr<X11WindowState> parent);
    ~X11Window() override;

    const std::shared_ptr<X11WindowState>& state() const { return state_; }
    xcb_window_t x_window() const { return state_->x_window; }
    // The image the presenter shows frames from (tests).
    const std::uint8_t* presented_image() const { return state_->presenter ? state_->presenter->image() : nullptr; }
    std::optional<ShmPresenter::Path> presenter_path() const {
        return state_->presenter ? std::optional(state_->presenter->path()) : std::nullopt;
    }

    kelv::Bounds bounds() const override { return state_->bounds; }
    bool is_maximized() const override { return state_->is_maximized(); }
    bool is_shown() const override { return !state_->hidden; }
    kelv::WindowBounds window_bounds() const override;
    kelv::Size content_size() const override { return state_->bounds.size; }
    void resize(kelv::Size size) override;
    float scale_factor() const override { return state_->scale_factor; }
    kelv::WindowAppearance appearance() const override { return state_->appearance; }
    std::shared_ptr<kelv::PlatformDisplay> display() const override;
    kelv::Point mouse_position() const override;
    kelv::Modifiers modifiers() const override;
    bool capslock() const override;

    void set_input_handler(std::unique_ptr<kelv::TextInputHandler> handler) override {
        state_->input_handler = std::move(handler);
    }
    std::unique_ptr<kelv::TextInputHandler> take_input_handler() override { return std::move(state_->input_handler); }
    void update_ime_position(kelv::Bounds bounds) override;

    void activate() override;
    void request_attention() override;
    bool is_active() const override { return state_->focused; }
    bool is_occluded() const override { return state_->occluded; }
    // Enter and leave only run the hover callback; nothing keeps a value to answer with.
    bool is_hovered() const override { return false; }
    kelv::WindowBackgroundAppearance background_appearance() const override { return state_->background; }
    void set_title(std::string_view title) override;
    std::string title() const override { return state_->title; }
    void set_app_id(std::string_view app_id) override;
    void set_background_appearance(kelv::WindowBackgroundAppearance appearance) override {
        state_->background = appearance;
    }
    void minimize() override;
    void zoom() override;
    void toggle_fullscreen() override;
    bool is_fullscreen() const override { return state_->fullscreen; }
    kelv::WindowBounds inner_window_bounds() const override;
    void request_decorations(kelv::DecorationsRequest request) override;
    kelv::WindowDecorations window_decorations() const override;
    kelv::WindowControls window_controls() const override { return {}; }
    void set_client_inset(float inset) override;
    void show_window_menu(kelv::Point position) override;
    void start_window_move() override;
    void start_window_resize(kelv::ResizeEdge edge) override;
    // An XDND drag of the paths, while the left button is held on this window.
    bool start_drag_out(std::vector<std::filesystem::path> paths) override;
    std::expected<void, kelv::Error> show() override;
    void play_bell() override;

    void draw(const kelv::FrameBuffer& frame) override;
    std::optional<kelv::FrameTarget> frame_target(int width, int height) override;
    void schedule_frame() override;

    void on_request_frame(std::move_only_function<void(kelv::FrameRequestOptions)> callback) override {
        state_->callbacks.request_frame = std::move(callback);
    }
    void on_input(std::move_only_function<kelv::DispatchEventResult(kelv::InputEvent)> callback) override {
        state_->callbacks.input = std::move(callback);
    }
    void on_active_status_change(std::move_only_function<void(bool)> callback) override {
        state_->callbacks.active_status = std::move(callback);
    }
    void on_occlusion_change(std::move_only_function<void(bool)> callback) override {
        state_->callbacks.occlusion = std::move(callback);
    }
    void on_hover_change(std::move_only_function<void(bool)> callback) override {
        state_->callbacks.hover = std::move(callback);
    }
    void on_resize(std::move_only_function<void(kelv::Size, float)> callback) override {
        state_->callbacks.resize = std::move(callback);
    }
    void on_window_state_change(std::move_only_function<void()> callback) override {
        state_->callbacks.window_state = std::move(callback);
    }
    void on_should_close(std::move_only_function<bool()> callback) override {
        state_->callbacks.should_close = std::move(callback);
    }
    void on_close(std::move_only_function<void()> callback) override { state_->callbacks.close = std::move(callback); }
    void on_appearance_change(std::move_only_function<void()> callback) override {
        state_->callbacks.appearance = std::move(callback);
    }
    void on_button_layout_change(std::move_only_function<void()> callback) override {
        state_->callbacks.button_layout = std::move(callback);
    }

    void update_accessibility_tree(kelv::AccessibilityTreeUpdate update) override;
    bool wants_text_extents() const override;

private:
    explicit X11Window(std::shared_ptr<X11WindowState> state) : state_(std::move(state)) {}
    void send_wm_message(xcb_atom_t type, std::array<std::uint32_t, 5> data, std::string_view failure, bool flush);
    std::expected<void, kelv::Error> send_move_resize(std::uint32_t direction);

    std::shared_ptr<X11WindowState> state_;
};

} // namespace kelv::linux_platform
