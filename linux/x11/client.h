// The X11 display client: one connection to an X server, the windows opened
// on it, and the keyboard, pointer and drag-and-drop state the event handler
// keeps. Lives on the main thread; event sources, timers and windows hold it
// weakly and do nothing once it is gone.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_xrm.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/event_loop/event_loop.h"
#include "linux/keyboard/keyboard.h"
#include "linux/platform/platform.h"
#include "linux/platform/portal_setting_event.h"
#include "linux/x11/atoms.h"
#include "linux/x11/clipboard.h"
#include "linux/x11/connection.h"
#include "linux/x11/cursors.h"
#include "linux/x11/drag_source.h"
#include "linux/x11/input_method.h"
#include "linux/x11/pointer.h"
#include "linux/x11/window.h"

namespace kelv::linux_platform {

class XDPEventSource;

// A screen of the connection; its bounds are logical pixels.
class X11Display : public kelv::PlatformDisplay {
public:
    // The record of screen `screen_index`: origin 0,0, the screen's pixel size divided by the
    // scale factor, an all-zero uuid; "No screen found with index N" past the last screen.
    static std::expected<std::shared_ptr<X11Display>, kelv::Error> make(xcb_connection_t* connection,
                                                                         std::size_t screen_index, float scale_factor);

    X11Display(std::size_t x_screen_index, kelv::Bounds bounds) : x_screen_index_(x_screen_index), bounds_(bounds) {}
    kelv::DisplayId id() const override { return kelv::DisplayId{static_cast<std::uint32_t>(x_screen_index_)}; }
    std::optional<std::array<std::uint8_t, 16>> uuid() const override { return uuid_; }
    kelv::Bounds bounds() const override { return bounds_; }
    std::size_t x_screen_index() const { return x_screen_index_; }

private:
    std::size_t x_screen_index_;
    kelv::Bounds bounds_;
    std::array<std::uint8_t, 16> uuid_{};
};

// What the window registry knows of each window besides the window itself.
struct X11WindowEntry {
    std::weak_ptr<X11WindowState> window;
    bool mapped = false;
    std::uint8_t visibility = 0; // 0 unobscured, 1 partially, 2 fully obscured
    std::optional<std::chrono::nanoseconds> refresh_interval;
    std::optional<RegistrationToken> refresh_timer;
};

// The drop target's side of one incoming XDND drag.
struct XdndTarget {
    xcb_window_t source = 0;
    xcb_atom_t type = 0;
    kelv::Point position;
    // The list came whole and its paths went to the window.
    bool data_requested = false;
    // The list named at least one path: a drop of it is taken.
    bool has_paths = false;
    // A conversion of the list was asked for and its answer has not come.
    bool answer_awaited = false;
    // The dropped list while the source sends it in INCR chunks.
    std::optional<SelectionReceiver> incoming;
    // Our window the drop came to while the list was still on its way: the
    // drop waits for the list, or ends untaken when the list cannot come.
    std::optional<xcb_window_t> dropped_on;
    // The source's window (another program's) was asked to tell us of its end.
    bool watching_source = false;
};

struct X11ExtensionBases {
    std::uint8_t xkb_first_event = 0;
    std::uint8_t xinput_opcode = 0;
};

class X11Client : public DisplayClient, public std::enable_shared_from_this<X11Client> {
public:
    // Connects to the display the environment names and registers the connection in the loop.
    static std::expected<std::shared_ptr<X11Client>, kelv::Error>
    connect(std::shared_ptr<LinuxCommon> common, LoopHandle loop, const kelv::DisplayEnvironment& environment,
            bool allow_shm = true);
    ~X11Client() override;
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    // DisplayClient
    bool has_open_windows() const override;
    kelv::DisplayEnvironment display_environment() const override { return environment_; }
    std::string keyboard_layout_name() const override { return layout_name_; }
    DialogParent dialog_parent() const override;
    std::expected<std::unique_ptr<kelv::PlatformWindow>, kelv::Error> open_window(kelv::WindowId handle,
                                                                                   kelv::WindowParams params) override;
    std::vector<std::shared_ptr<kelv::PlatformDisplay>> displays() const override;
    std::shared_ptr<kelv::PlatformDisplay> primary_display() const override;
    std::optional<kelv::WindowId> active_window() const override;
    std::optional<std::vector<kelv::WindowId>> window_stack() const override;
    std::optional<kelv::ClipboardItem> read_from_clipboard() override;
    void write_to_clipboard(kelv::ClipboardItem item) override;
    std::optional<std::vector<std::string>> clipboard_types() const override;
    void on_clipboard_changed(std::function<void()> changed) override;
    std::optional<kelv::ClipboardItem> read_from_primary() override;
    void write_to_primary(kelv::ClipboardItem item) override;
    void set_cursor_style(kelv::CursorStyle style) override;
    void hide_cursor_until_mouse_moves() override;
    bool is_cursor_visible() const override { return !cursor_hidden_window_; }

    // Shows the hidden window's cursor again, in the style last set for it.
    void restore_cursor_after_hide();
    // How many cursor changes went to the server, for tests of the early returns.
    std::uint64_t cursor_changes_sent() const { return cursor_changes_sent_; }

    // The input method: a context for the focused window on FocusIn, a reset
    // on FocusOut and on a click during composition.
    void enable_ime();
    void reset_ime();
    bool has_input_method() const { return xim_client_.has_value(); }
    // The focused window's caret moved: the candidate window follows while composing.
    void follow_ime_caret(xcb_window_t id);
    bool is_composing() const { return composing_; }
    // Moves the input-method client and handler out, so the library can run
    // (and call back into handle_event) without them being in use twice.
    std::optional<std::pair<XimClient, std::unique_ptr<XimHandler>>> take_xim();
    void restore_xim(XimClient client, std::unique_ptr<XimHandler> handler);

    // Drains and handles every queued event; fails only on a broken connection.
    std::expected<void, kelv::Error> process_events();
    void handle_event(const xcb_generic_event_t& event);

    // The portal settings source's callback: follows the desktop's colour
    // scheme and window button layout; the cursor settings read from the X
    // resources at start and the text scaling factor stay as they are. A null
    // event is the channel's closed notice; nothing happens for it, nor once
    // the client is gone.
    static void handle_portal_setting(const std::weak_ptr<X11Client>& client, const PortalSettingEvent* event);

    std::shared_ptr<X11WindowState> window(xcb_window_t id) const;
    // Called when a window is destroyed.
    void forget_window(xcb_window_t id);
    // Starts or stops the window's frame timer after a map or visibility change.
    void update_window_visibility(xcb_window_t id);
    // The window wants a frame: its timer runs again if the window is visible.
    void resume_refresh(xcb_window_t id);
    // The window's timer ended itself after a tick in which no frame was wanted.
    void refresh_timer_ended(xcb_window_t id);
    bool refresh_timer_running(xcb_window_t id) const {
        const auto found = windows_.find(id);
        return found != windows_.end() && found->second.refresh_timer.has_value();
    }

    // Dragging files out of a window (drag_source.cpp). A drag starts only while button 1 is held.
    bool start_xdnd_drag(xcb_window_t source, const std::vector<std::filesystem::path>& paths);
    void update_drag_position(std::int16_t x, std::int16_t y, std::uint32_t time);
    void handle_drag_release(std::uint32_t time);
    // True for every XdndStatus and XdndFinished, which are then handled.
    bool handle_xdnd_source_message(const xcb_client_message_event_t& event);
    void answer_xdnd_selection_request(const xcb_selection_request_event_t& request);
    // A finished step ends the drag and tells the source window `outcome`.
    void apply_drag_step(XdndStep step, kelv::DragOutEnded outcome = {});
    static void on_xdnd_answer_timeout(const std::weak_ptr<X11Client>& client, std::uint64_t drag_id);
    const std::optional<XdndDrag>& outgoing_drag() const { return drag_; }

    xcb_connection_t* connection() const { return connection_.get(); }
    const X11Atoms& atoms() const { return atoms_; }
    float scale_factor() const { return scale_factor_; }
    kelv::Modifiers current_modifiers() const { return modifiers_; }
    bool capslock() const { return capslock_; }
    bool uses_shm() const { return allow_shm_; }

private:
    X11Client() = default;
    std::expected<void, kelv::Error> register_event_sources();
    void deliver(xcb_window_t id, kelv::InputEvent event);

    void handle_key(const xcb_key_press_event_t& event, bool press);
    void handle_xkb_event(const xcb_generic_event_t& event);
    void handle_xinput_event(const xcb_ge_generic_event_t& event);
    void handle_configure(const xcb_configure_notify_event_t& event);
    void handle_property(const xcb_property_notify_event_t& event);
    void handle_client_message(const xcb_client_message_event_t& event);
    void handle_selection_notify(const xcb_selection_notify_event_t& event);
    // The drop source's window is gone: a drop that waits for its list ends.
    void handle_destroy(const xcb_destroy_notify_event_t& event);
    // The drop is over: the window hears it submitted (dropping the paths
    // it has, if any), the source whether it was taken (unless the source is
    // gone), and the target state returns to idle.
    void finish_drop(xcb_window_t ours, bool taken, bool source_alive = true);
    // Back to idle. A source left in
    // the middle of sending its list may go on writing into the property it
    // was given; the next drag's list then comes to the other one.
    void reset_drop_target();
    xcb_atom_t drop_data_property() const { return spare_drop_property_ ? atoms_.XDND_DATA_SPARE : atoms_.XDND_DATA; }
    // What a read of the dropped list gave: the paths go to the window once the list is whole.
    void receive_drop_data(xcb_window_t window, std::expected<std::optional<SelectionData>, ClipboardError> data);
    void set_visibility(xcb_window_t id, std::optional<bool> mapped, std::optional<std::uint8_t> visibility);
    void update_keyboard_layout();
    void apply_appearance(kelv::WindowAppearance appearance);
    void apply_button_layout(const std::string& text);
    std::vector<std::shared_ptr<X11WindowState>> live_windows() const;
    xcb_window_t root_window() const;
    void rebuild_keymap();
    void input_method_step(const xcb_generic_event_t& event);
    void forward_key_to_xim(const xcb_key_press_event_t& event);
    void show_xim_preedit(xcb_window_t id, const std::string& text);
    std::optional<XimSpot> ime_spot(xcb_window_t id) const;
    // ChangeWindowAttributes with only the cursor, checked; failures are logged under `failure`.
    void set_window_cursor(xcb_window_t id, xcb_cursor_t cursor, const char* failure);

    std::shared_ptr<LinuxCommon> common_;
    LoopHandle loop_;
    kelv::DisplayEnvironment environment_;
    XcbConnection connection_;
    int screen_index_ = 0;
    X11Atoms atoms_{};
    X11ExtensionBases extensions_;
    xcb_xrm_database_t* resources_ = nullptr;
    float scale_factor_ = 1.0f;
    bool gesture_support_ = false;
    bool client_decorations_possible_ = false;
    bool allow_shm_ = true;
    std::vector<RegistrationToken> event_sources_;
    // The desktop's colour scheme and button layout, followed off the main thread.
    std::unique_ptr<XDPEventSource> portal_settings_;

    std::map<xcb_window_t, X11WindowEntry> windows_;
    std::optional<xcb_window_t> keyboard_focus_;
    std::optional<xcb_window_t> mouse_focus_;

    XkbContext xkb_context_;
    XkbState xkb_state_;
    std::int32_t keyboard_device_ = 0;
    PendingComposeState compose_;
    std::optional<std::string> pending_compose_text_;
    std::string layout_name_;
    kelv::Modifiers modifiers_;
    bool capslock_ = false;
    kelv::Modifiers reported_modifiers_;
    bool reported_capslock_ = false;

    ClickCounter clicks_;
    float last_pinch_scale_ = 1.0f;
    ScrollDevices scroll_devices_;
    std::uint32_t last_input_time_ = 0;
    XdndTarget drop_target_;
    bool spare_drop_property_ = false;
    std::optional<XdndDrag> drag_;
    std::uint64_t drag_counter_ = 0;
    // The drag the answer timer was last armed for.
    std::optional<std::uint64_t> answer_timer_mark_;

    // Shared with every X11 client alive; the last handle hands the data to the clipboard manager.
    std::optional<X11Clipboard> clipboard_;
    // What this client last wrote to CLIPBOARD, whole; other programs see only its text.
    std::optional<kelv::ClipboardItem> last_clipboard_item_;

    std::unique_ptr<X11Cursors> cursors_;
    std::map<xcb_window_t, kelv::CursorStyle> cursor_styles_;
    std::optional<xcb_window_t> cursor_hidden_window_;
    std::uint64_t cursor_changes_sent_ = 0;

    std::optional<XimClient> xim_client_;
    std::unique_ptr<XimHandler> xim_handler_;
    bool composing_ = false;
};

// The X11 half of the display connector the platform installs.
std::expected<LinuxClient, kelv::Error> connect_display_client(const std::shared_ptr<LinuxCommon>& common,
                                                               const LoopHandle& loop,
                                                               const kelv::DisplayEnvironment& environment,
                                                               StartupHandover handover);

} // namespace kelv::linux_platform
