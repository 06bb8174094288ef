// One Wayland window behind kelv's window interface: a wl_surface with a
// shell role (xdg_toplevel for ordinary windows and dialogs), its companion
// objects, the configure handling and the frame-state machine that paces
// drawing by the compositor's frame callbacks. The state is shared by the
// framework's handle and the client's window map; callbacks are taken out of
// their slot while they run, so a callback may replace itself or drop the window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "kelv/executor/executor.h"
#include "kelv/platform/platform_window.h"
#include "linux/event_loop/ping.h"
#include "linux/wayland/configure.h"
#include "linux/wayland/connection.h"
#include "linux/wayland/globals.h"
#include "linux/wayland/outputs.h"
#include "linux/wayland/positioner.h"
#include "linux/wayland/shm_buffers.h"

struct wl_callback;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wl_output;
struct wl_seat;
struct xdg_popup;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct xdg_dialog_v1;
struct zxdg_toplevel_decoration_v1;
struct ext_background_effect_surface_v1;
struct org_kde_kwin_blur;

namespace kelv::linux_platform {

class WaylandClient;

// The frame states; the frame sources of linux/platform know 5 and 6 too.
enum class FrameState : std::uint8_t {
    fresh = 0,            // no frame has run yet
    running = 1,          // the frame handling runs
    redraw_asked = 2,     // a redraw was asked while it ran
    not_presented = 3,    // the last draw did not present
    waiting_callback = 4, // the next frame runs on the compositor's frame callback
    waiting_ping = 5,     // a redraw was asked while idle; the frame ping was woken
    retry_scheduled = 6,  // a retry in 16.667 ms
    idle = 7,             // nothing asked for a frame
};

struct WaylandWindowCallbacks {
    std::move_only_function<void(kelv::FrameRequestOptions)> request_frame;
    std::move_only_function<kelv::DispatchEventResult(kelv::InputEvent)> input;
    std::move_only_function<void(bool)> active_status;
    std::move_only_function<void(bool)> occlusion;
    std::move_only_function<void(bool)> hover;
    std::move_only_function<void(kelv::Size, float)> resize;
    std::move_only_function<void()> window_state;
    std::move_only_function<void()> display_change;
    std::move_only_function<bool()> should_close;
    std::move_only_function<void()> close;
    std::move_only_function<void()> appearance;
    std::move_only_function<void()> button_layout;
};

// An anchored popup's grab: the current seat and the serial of the input that opened it.
struct PopupGrab {
    wl_seat* seat = nullptr;
    std::uint32_t serial = 0;
};

// The shell role of a window's surface.
enum class SurfaceRole : std::uint8_t { toplevel, popup, layer };

// What the client hands a new window.
struct WaylandWindowSetup {
    std::shared_ptr<WaylandConnection> connection;
    std::weak_ptr<WaylandClient> client;
    const WaylandGlobals* globals = nullptr;
    std::optional<PingSender> frame_ping;
    std::optional<kelv::ForegroundExecutor> foreground;
    kelv::WindowAppearance appearance = kelv::WindowAppearance::light;
    std::optional<std::string> activation_token; // the start-up token, for the first window
    std::optional<PopupGrab> popup_grab;          // an anchored popup that takes the pointer and keys
    wl_output* layer_output = nullptr;           // the output of a layer-shell window; none: the desktop's choice
};

enum class DecorationMode : std::uint8_t { client = 1, server = 2 };

// Text that reaches a window's text input outside of key events: compose
// sequences now, input methods later.
struct ImeInput {
    enum class Kind : std::uint8_t { insert_text, set_marked_text, unmark_text, delete_marked_text };
    Kind kind = Kind::insert_text;
    std::string text;
};

struct WaylandWindowState : std::enable_shared_from_this<WaylandWindowState> {
    std::shared_ptr<WaylandConnection> connection;
    std::weak_ptr<WaylandClient> client;
    std::optional<kelv::ForegroundExecutor> foreground;
    kelv::WindowId handle;
    kelv::WindowKind kind = kelv::WindowKind::normal;

    wl_surface* surface = nullptr;
    std::uint32_t surface_id = 0;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    xdg_dialog_v1* dialog = nullptr;
    SurfaceRole role = SurfaceRole::toplevel;
    xdg_popup* popup = nullptr;
    std::optional<PopupPlacement> placement;   // a popup's, kept for repositioning
    std::uint32_t reposition_token = 0;
    zwlr_layer_surface_v1* layer_surface = nullptr;
    std::uint8_t layer_anchor = 0;             // the anchor edges asked for at creation (low four bits)
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional_scale = nullptr;
    wl_callback* frame_callback = nullptr;
    wl_proxy* compositor = nullptr;
    wl_proxy* wm_base = nullptr;
    wl_proxy* activation = nullptr;
    wl_proxy* background_effect_manager = nullptr;
    wl_proxy* kde_blur_manager = nullptr;
    ext_background_effect_surface_v1* background_effect = nullptr;
    org_kde_kwin_blur* kde_blur = nullptr;
    std::array<float, 4> corner_radii{}; // top-left, top-right, bottom-right, bottom-left
    std::optional<ShmBuffers> buffers;
    std::optional<PingSender> frame_ping;

    std::weak_ptr<WaylandWindowState> parent;
    std::map<std::uint32_t, bool> children; // surface id -> modal

    kelv::Bounds bounds;
    kelv::Size windowed;
    float scale_factor = 1.0f;
    std::optional<float> client_inset;
    DecorationMode decorations = DecorationMode::client;
    Tiling tiling;
    bool fullscreen = false, maximized = false, suspended = false, active = false;
    bool needs_redraw = false;
    bool resize_throttle = false;
    std::optional<PendingConfigure> pending_configure;
    kelv::WindowControls controls;
    std::optional<kelv::WindowControls> pending_controls;
    FrameState frame_state_value = FrameState::fresh;
    std::uint8_t present_state = 0;
    std::optional<std::pair<std::uint32_t, WaylandOutput>> current_display;
    std::map<std::uint32_t, WaylandOutput> entered_outputs;
    kelv::WindowAppearance appearance = kelv::WindowAppearance::light;
    kelv::WindowBackgroundAppearance background = kelv::WindowBackgroundAppearance::opaque;
    std::string title;
    std::optional<std::string> app_id;
    std::unique_ptr<kelv::TextInputHandler> input_handler;
    WaylandWindowCallbacks callbacks;
    bool released = false;

    std::uint8_t frame_state() const { return static_cast<std::uint8_t>(frame_state_value); }
    bool blocked_by_modal_child() const;
    float effective_inset() const;
    // Where the window proper starts and how large it is; what popups are placed against.
    kelv::Bounds geometry() const;

    // A configure of the role took effect (xdg_surface configure).
    void handle_configure(std::uint32_t serial);
    void apply_size_and_scale(std::optional<kelv::Size> size, std::optional<float> scale);
    // Runs the framework's frame and picks how the next one comes.
    void frame(bool forced);
    // Marks the whole window for redrawing, then wakes its frames as below.
    void request_redraw();
    // Asks for a frame request soon: an idle window wakes the frame ping, one
    // inside its frame handling asks again after it. The framework draws only what changed.
    void wake_frame();
    void handle_close();
    bool should_close();
    void handle_input(kelv::InputEvent event);
    void handle_ime(const ImeInput& input);
    void set_focused(bool focused);
    // Pointer enter and leave reach the framework as a hover change; the window keeps no
    // hover state of its own (the framework follows the pointer's events itself).
    void set_hovered(bool hovered);
    // The compositor's frame callback arrived.
    void frame_done();
    // Output enter and leave of the surface. The window's display is the entered output
    // with the largest scale; when that changes, the framework hears of it.
    void enter_output(std::uint32_t id, const WaylandOutput& output);
    void leave_output(std::uint32_t id);
    // Picks the display and the scale again after the entered outputs changed.
    void follow_entered_outputs();
    void set_decoration_mode(std::uint32_t mode);
    void draw(const kelv::FrameBuffer& frame);
    // Ends the protocol objects, children first in the order the roles need. Idempotent.
    void release_objects();
};

class WaylandWindow : public kelv::PlatformWindow {
public:
    static std::expected<std::unique_ptr<WaylandWindow>, kelv::Error>
    create(kelv::WindowId handle, const kelv::WindowParams& params, WaylandWindowSetup setup,
           std::shared_ptr<WaylandWindowState> parent);
    ~WaylandWindow() override;

    const std::shared_ptr<WaylandWindowState>& state() const { return state_; }

    kelv::Bounds bounds() const override { return state_->bounds; }
    bool is_maximized() const override { return state_->maximized; }
    bool is_shown() const override { return !state_->suspended; }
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
    void update_ime_position(kelv::Bounds caret) override;

    void activate() override;
    void request_attention() override {}
    bool is_active() const override { return state_->active; }
    bool is_occluded() const override { return state_->suspended; }
    bool is_hovered() const override { return false; }
    kelv::WindowBackgroundAppearance background_appearance() const override { return state_->background; }
    void set_title(std::string_view title) override;
    std::string title() const override { return state_->title; }
    void set_app_id(std::string_view app_id) override;
    void set_background_appearance(kelv::WindowBackgroundAppearance appearance) override;
    void minimize() override;
    void zoom() override;
    void toggle_fullscreen() override;
    bool is_fullscreen() const override { return state_->fullscreen; }
    kelv::WindowBounds inner_window_bounds() const override;
    void request_decorations(kelv::DecorationsRequest request) override;
    kelv::WindowDecorations window_decorations() const override;
    kelv::WindowControls window_controls() const override { return state_->controls; }
    void set_client_inset(float inset) override;
    void show_window_menu(kelv::Point position) override;
    void start_window_move() override;
    void start_window_resize(kelv::ResizeEdge edge) override;
    bool start_drag_out(std::vector<std::filesystem::path> paths) override;
    std::expected<void, kelv::Error> show() override { return {}; }
    void play_bell() override;

    void draw(const kelv::FrameBuffer& frame) override { state_->draw(frame); }
    void schedule_frame() override { state_->wake_frame(); }

    void set_exclusive_zone(float zone) override;
    void set_exclusive_edge(std::uint8_t edge) override;
    void set_input_region(std::optional<std::vector<kelv::Bounds>> region) override;
    void set_corner_radii(kelv::Corners<float> radii) override;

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
    void on_display_change(std::move_only_function<void()> callback) override {
        state_->callbacks.display_change = std::move(callback);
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
    // The seat and pointer-press serial that a move, resize or window menu quotes; none for other roles.
    std::optional<std::pair<wl_seat*, std::uint32_t>> press_on_current_seat() const;
    explicit WaylandWindow(std::shared_ptr<WaylandWindowState> state) : state_(std::move(state)) {}
    std::shared_ptr<WaylandWindowState> state_;
};

} // namespace kelv::linux_platform
