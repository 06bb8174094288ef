// The Wayland display client: the connection to the compositor, the globals
// bound at start-up, the seat, the outputs as they come and go, and the
// windows by surface. Lives on the main thread; its event sources and its
// windows hold it weakly and do nothing once it is gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/event_loop/event_loop.h"
#include "linux/platform/pipe_read.h"
#include "linux/platform/click_counter.h"
#include "linux/platform/platform.h"
#include "linux/platform/portal_setting_event.h"
#include "linux/portal/settings.h"
#include "linux/wayland/clipboard.h"
#include "linux/wayland/connection.h"
#include "linux/wayland/data_device.h"
#include "linux/wayland/cursors.h"
#include "linux/wayland/globals.h"
#include "linux/wayland/keyboard.h"
#include "linux/wayland/outputs.h"
#include "linux/wayland/text_input.h"
#include "linux/wayland/window.h"

struct wl_data_device;
struct wl_data_offer;
struct wl_data_source;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct xdg_activation_token_v1;
struct wp_cursor_shape_device_v1;
struct zwp_pointer_gesture_pinch_v1;

namespace kelv::linux_platform {

// An output as the framework sees it. Its origin is already in the compositor's
// logical space; its size comes from the mode in device pixels and is divided by
// `scale`: the scale of the window asking (which may be fractional), or the
// output's own whole scale when no window asks.
class WaylandDisplay : public kelv::PlatformDisplay {
public:
    WaylandDisplay(std::uint32_t id, const WaylandOutput& output, float scale)
        : id_(id), output_(output), scale_(scale) {}
    kelv::DisplayId id() const override { return kelv::DisplayId{id_}; }
    std::optional<std::array<std::uint8_t, 16>> uuid() const override { return std::nullopt; }
    kelv::Bounds bounds() const override;

private:
    std::uint32_t id_;
    WaylandOutput output_;
    float scale_;
};

// Who handed out the serial a request must quote.
enum class SerialKind : std::uint8_t { data_device = 0, input_method = 1, pointer_enter = 2, pointer_press = 3,
                                       key_press = 4 };

// The latest key or button press: its serial and the window that had the focus it went to.
struct LastPress {
    std::optional<std::uint32_t> surface_id;
    std::uint32_t serial = 0;
};

class WaylandClient : public DisplayClient, public std::enable_shared_from_this<WaylandClient> {
public:
    // Connects, binds the globals and registers the client's sources in the loop.
    static std::expected<std::shared_ptr<WaylandClient>, kelv::Error>
    connect(std::shared_ptr<LinuxCommon> common, LoopHandle loop, const kelv::DisplayEnvironment& environment,
            StartupHandover handover);
    ~WaylandClient() override;
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;

    // DisplayClient
    bool has_open_windows() const override { return !windows_.empty(); }
    kelv::DisplayEnvironment display_environment() const override { return environment_; }
    std::string keyboard_layout_name() const override { return keyboard_.layout_name; }
    DialogParent dialog_parent() const override { return DialogParent::ready(std::nullopt); }
    std::expected<std::unique_ptr<kelv::PlatformWindow>, kelv::Error> open_window(kelv::WindowId handle,
                                                                                   kelv::WindowParams params) override;
    std::vector<std::shared_ptr<kelv::PlatformDisplay>> displays() const override;
    std::shared_ptr<kelv::PlatformDisplay> primary_display() const override;
    std::optional<kelv::WindowId> active_window() const override;
    std::optional<kelv::ClipboardItem> read_from_clipboard() override;
    void write_to_clipboard(kelv::ClipboardItem item) override;
    // The offer's types, as the compositor announced them with it.
    std::optional<std::vector<std::string>> clipboard_types() const override;
    void on_clipboard_changed(std::function<void()> changed) override;

    // Reads and dispatches what the compositor sent; fails only on a broken connection.
    std::expected<void, kelv::Error> process_events();

    // What the frame sources and the windows ask of the client.
    std::shared_ptr<WaylandWindowState> window_by_surface(std::uint32_t surface_id) const;
    std::vector<std::shared_ptr<WaylandWindowState>> windows() const;
    void schedule_frame_retry(std::uint32_t surface_id);
    void forget_window(std::uint32_t surface_id);
    std::optional<WaylandOutput> output(std::uint32_t id) const;
    // The one finished output, when there is exactly one.
    std::optional<std::pair<std::uint32_t, WaylandOutput>> single_output() const;
    const WaylandGlobals& globals() const { return globals_; }
    wl_seat* seat() const { return seat_; }
    std::uint32_t seat_version() const { return seat_version_; }
    const std::shared_ptr<WaylandConnection>& connection() const { return connection_; }
    // The GPU the compositor renders with, when its start-up probe found one.
    std::optional<GpuIds> compositor_gpu() const { return compositor_gpu_; }

    // Registry and output events after the start-up snapshot.
    void handle_registry_global(std::uint32_t name, std::string_view interface, std::uint32_t version);
    void handle_registry_remove(std::uint32_t name);
    void handle_output_geometry(wl_output* output, std::int32_t x, std::int32_t y, std::int32_t subpixel);
    void handle_output_mode(wl_output* output, std::uint32_t flags, std::int32_t width, std::int32_t height,
                            std::int32_t refresh);
    void handle_output_scale(wl_output* output, std::int32_t factor);
    void handle_output_name(wl_output* output, const char* name);
    void handle_output_done(wl_output* output);

    // The seat (see seat.cpp): its devices and the serials its events carry.
    void handle_seat_capabilities(std::uint32_t capabilities);
    // 0 for a kind never seen.
    std::uint32_t latest_serial(SerialKind kind) const { return serials_[static_cast<std::size_t>(kind)]; }
    // None when the press had no window or its window is gone.
    std::optional<LastPress> last_press() const;
    // Asks the compositor to activate the window of `surface_id` for `app_id`: a
    // token is requested (with the last press, when its window lives) and used
    // when it arrives, if the window is still there.
    void request_activation(std::uint32_t surface_id, wl_surface* surface, const std::string& app_id);
    static void on_activation_token_done(void* data, ::xdg_activation_token_v1* token, const char* text);

    // The seat's keyboard (see keyboard.h).
    void handle_keyboard_keymap(std::uint32_t format, int fd, std::uint32_t size);
    void handle_keyboard_enter(std::optional<std::uint32_t> surface_id);
    void handle_keyboard_leave(std::optional<std::uint32_t> surface_id);
    void handle_keyboard_key(std::uint32_t serial, std::uint32_t key, std::uint32_t state);
    void handle_keyboard_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                   std::uint32_t group);
    void handle_keyboard_repeat_info(std::int32_t rate, std::int32_t delay);
    const WaylandKeyboard& keyboard() const { return keyboard_; }
    std::shared_ptr<WaylandWindowState> keyboard_focus() const;
    // What the key-repeat timer asks.
    std::uint64_t repeat_number() const { return keyboard_.repeat_id; }
    bool key_repeat_enabled() const { return keyboard_.repeat_keycode.has_value(); }

    // The clipboard and the primary selection (see clipboard.h).
    std::optional<kelv::ClipboardItem> read_from_primary() override;
    void write_to_primary(kelv::ClipboardItem item) override;
    void handle_selection(wl_data_offer* offer);
    void handle_primary_offer(wl_proxy* offer);
    void handle_primary_selection(wl_proxy* offer);
    void handle_source_send(bool primary, const char* type, vorna::base::UniqueFd fd);
    void handle_source_cancelled(bool primary, wl_proxy* source);
    const WaylandClipboard& clipboard() const { return clipboard_; }

    // The data device: offers, drops onto our windows, drags out (see data_device.h).
    void handle_new_offer(wl_data_offer* offer);
    void handle_offer_type(wl_proxy* offer, const char* type);
    void handle_offer_action(wl_proxy* offer, std::uint32_t action);
    void handle_drag_enter(std::uint32_t serial, wl_surface* surface, kelv::Point position, wl_data_offer* offer);
    void handle_drag_motion(kelv::Point position);
    void handle_drag_leave();
    void handle_drag_drop();
    void handle_drag_source_event(wl_data_source* source, DragSourceEvent event, std::uint32_t action = 0);
    void handle_drag_source_send(wl_data_source* source, vorna::base::UniqueFd fd);
    bool start_drag_out(const std::shared_ptr<WaylandWindowState>& window, std::vector<std::filesystem::path> paths);
    const WaylandDataDevice& data_device() const { return data_; }

    // The seat's pointer (see pointer.h).
    void handle_pointer_enter(std::uint32_t serial, std::uint32_t surface_id, kelv::Point position);
    void handle_pointer_leave();
    void handle_pointer_motion(kelv::Point position);
    void handle_pointer_button(std::uint32_t serial, std::uint32_t time, std::uint32_t code, bool pressed);
    void handle_pointer_axis_source(std::uint32_t source);
    // `discrete`: notches (axis_discrete, or axis_value120 / 120) rather than smooth values.
    void handle_pointer_axis(std::uint32_t axis, double value, bool discrete);
    void handle_pointer_frame();
    // The window under the pointer, and where the pointer is on it: (0, 0) when it is on none of ours.
    std::shared_ptr<WaylandWindowState> pointer_focus() const;
    kelv::Point pointer_position() const { return pointer_position_; }

    // The pointer cursor (see cursors.h): the framework's style over the
    // window under the pointer, hidden while the user types.
    void set_cursor_style(kelv::CursorStyle style) override;
    void hide_cursor_until_mouse_moves() override;
    bool is_cursor_visible() const override { return !cursor_hidden_window_; }
    void restore_hidden_cursor();
    std::optional<kelv::CursorStyle> cursor_style() const { return cursor_style_; }
    const WaylandCursor* cursor_theme() const { return cursor_theme_ ? &*cursor_theme_ : nullptr; }

    // A desktop look-and-feel setting the portal reported (see desktop_settings.cpp).
    void handle_desktop_setting(const PortalSettingEvent& event);

    // Touchpad pinches (see gestures.cpp); `scale` is the gesture's scale since it began.
    void handle_pinch_begin();
    void handle_pinch_update(double scale);
    void handle_pinch_end();
    float pinch_scale() const { return pinch_scale_; }

    // The input method (see text_input.h).
    void handle_text_input_enter();
    void handle_text_input_leave();
    void handle_text_input_preedit(std::optional<std::string> text);
    void handle_text_input_commit(std::optional<std::string> text);
    void handle_text_input_done(std::uint32_t serial);
    void enable_text_input();
    void disable_text_input();
    // After events and tasks: the input method is on while the keyboard-focused
    // window has a text field with the focus (the framework installs its handler only then).
    void sync_text_input();
    // The framework moved the caret of `window`'s text field: the input method's
    // candidate window follows, unless a compose sequence shows its own text there.
    void update_text_input_caret(const WaylandWindowState& window, kelv::Bounds caret);
    const WaylandTextInput& text_input() const { return text_input_; }

private:
    WaylandClient() = default;
    void bind_output(std::uint32_t name, std::uint32_t version);
    void bind_seat(std::uint32_t name, std::uint32_t version);
    InProgressOutput* in_progress(wl_output* output);
    void notify_displays_changed();
    void listen_to_seat();
    void release_seat_devices();
    void create_data_device();
    void release_data_device();
    void create_primary_device();
    WaylandOffer* known_offer(wl_proxy* offer);
    void release_primary_device();
    std::optional<std::vector<std::uint8_t>> read_offer(const WaylandOffer& offer, bool primary,
                                                        const std::string& type, const PipeReadLimits& limits);
    std::optional<kelv::ClipboardItem> read_selection(WaylandSelection& selection, bool primary);
    void write_selection(WaylandSelection& selection, bool primary, kelv::ClipboardItem item);
    void finish_drop_read(wl_data_offer* offer, std::uint64_t generation, std::weak_ptr<WaylandWindowState> window,
                          kelv::Point position, std::expected<std::vector<std::uint8_t>, std::string> read);
    void record_serial(SerialKind kind, std::uint32_t serial) { serials_[static_cast<std::size_t>(kind)] = serial; }
    void start_key_repeat(std::uint32_t keycode, const kelv::KeyDownEvent& event);
    void update_keyboard_layout();

    std::shared_ptr<LinuxCommon> common_;
    LoopHandle loop_;
    kelv::DisplayEnvironment environment_;
    std::shared_ptr<WaylandConnection> connection_;
    wl_registry* registry_ = nullptr;
    bool startup_done_ = false;
    std::vector<GlobalEntry> snapshot_;
    WaylandGlobals globals_;
    wl_seat* seat_ = nullptr;
    std::uint32_t seat_version_ = 0;
    std::optional<std::string> pending_activation_token_;
    // Activation tokens asked for and not yet done, with the surface each activates.
    std::map<::xdg_activation_token_v1*, std::uint32_t> activation_tokens_;
    std::optional<PingSender> frame_ping_;
    std::vector<RegistrationToken> event_sources_;
    std::optional<std::string> startup_failure_;

    struct BoundOutput {
        wl_output* output = nullptr;
        std::uint32_t version = 0;
    };
    std::map<std::uint32_t, InProgressOutput> in_progress_outputs_;
    std::map<std::uint32_t, std::uint32_t> output_ids_by_name_;
    std::map<std::uint32_t, BoundOutput> wl_outputs_;
    std::map<std::uint32_t, WaylandOutput> outputs_;

    std::map<std::uint32_t, std::shared_ptr<WaylandWindowState>> windows_;
    std::optional<std::uint32_t> keyboard_focus_;
    wl_keyboard* keyboard_object_ = nullptr;
    WaylandKeyboard keyboard_;
    std::array<std::uint32_t, 5> serials_{};
    std::optional<LastPress> last_press_;
    WaylandDataDevice data_;
    WaylandClipboard clipboard_;
    wl_pointer* pointer_ = nullptr;
    std::optional<std::uint32_t> pointer_focus_;
    kelv::Point pointer_position_;
    std::optional<kelv::MouseButton> pressed_button_;
    ClickCounter clicks_;
    // What the axis events of one pointer frame add up to.
    struct Scroll {
        std::uint32_t source = 0; // the wheel
        std::optional<kelv::Point> continuous, discrete;
        bool seen = false;
    } scroll_;

    // Cursors: the style asked for, the window whose cursor is hidden until
    // the pointer moves, and either the compositor's shapes or our own theme.
    std::optional<kelv::CursorStyle> cursor_style_;
    std::optional<std::uint32_t> cursor_hidden_window_;
    wp_cursor_shape_device_v1* cursor_shape_device_ = nullptr;
    std::optional<WaylandCursor> cursor_theme_;
    void show_cursor(kelv::CursorStyle style, std::uint32_t serial, const std::shared_ptr<WaylandWindowState>& window);
    void create_pointer_companions();
    void create_text_input();

    zwp_pointer_gesture_pinch_v1* pinch_ = nullptr;
    float pinch_scale_ = 1.0f;
    WaylandTextInput text_input_;
    std::unique_ptr<XDPEventSource> portal_settings_;
    std::optional<GpuIds> compositor_gpu_;
};

// The client a listener was added with, from the listener's data pointer.
inline WaylandClient* listener_client(void* data) { return static_cast<WaylandClient*>(data); }

// The platform's display connector for Wayland.
std::expected<LinuxClient, kelv::Error> connect_wayland_client(const std::shared_ptr<LinuxCommon>& common,
                                                               const LoopHandle& loop,
                                                               const kelv::DisplayEnvironment& environment,
                                                               StartupHandover handover);

} // namespace kelv::linux_platform
