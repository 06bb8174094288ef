// The Linux platform object: the one object through which the framework
// reaches the desktop. It owns the main event loop, the dispatcher, the state
// shared with the display clients (LinuxCommon) and the active display client
// (headless, Wayland or X11), and runs every operation on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kelv/app/platform.h"
#include "kelv/executor/task.h"
#include "linux/dbus/idle_inhibit.h"
#include "linux/dbus/notifications.h"
#include "linux/dbus/power_profiles.h"
#include "linux/dbus/sleep_wake.h"
#include "linux/dispatcher/dispatcher.h"
#include "linux/event_loop/channel.h"
#include "linux/event_loop/event_loop.h"
#include "base/unique_fd.h"
#include "linux/headless/headless_window.h"
#include "linux/platform/display_mode.h"
#include "linux/platform/stored_callback.h"

namespace kelv::linux_platform {

// The window a portal dialog belongs to: an X11 window id, or a Wayland
// surface handle exported for the portal.
struct X11WindowIdentifier {
    std::uint32_t window = 0;
    friend bool operator==(const X11WindowIdentifier&, const X11WindowIdentifier&) = default;
};
struct WaylandWindowIdentifier {
    std::string exported_handle;
    friend bool operator==(const WaylandWindowIdentifier&, const WaylandWindowIdentifier&) = default;
};
using WindowIdentifier = std::variant<X11WindowIdentifier, WaylandWindowIdentifier>;

// Finishes with the dialog's parent window, or none when no window has focus.
using DialogParent = kelv::Task<std::optional<WindowIdentifier>>;

// A connected Wayland or X11 client, as far as the platform core needs it.
// The backends implement it.
class DisplayClient {
public:
    virtual ~DisplayClient() = default;
    virtual bool has_open_windows() const = 0;
    // A copy of the environment the client was started with.
    virtual kelv::DisplayEnvironment display_environment() const = 0;
    virtual std::string keyboard_layout_name() const = 0;
    // The keyboard-focused window: X11 answers at once; Wayland exports the
    // surface when the task is awaited, so the task holds no borrow of the client.
    virtual DialogParent dialog_parent() const = 0;
    // Windows and displays; a client that has none keeps these answers.
    virtual std::expected<std::unique_ptr<kelv::PlatformWindow>, kelv::Error> open_window(kelv::WindowId,
                                                                                           kelv::WindowParams) {
        return std::unexpected(kelv::Error{"this display client cannot open windows yet", {}});
    }
    virtual std::vector<std::shared_ptr<kelv::PlatformDisplay>> displays() const { return {}; }
    virtual std::shared_ptr<kelv::PlatformDisplay> primary_display() const { return nullptr; }
    virtual std::optional<kelv::WindowId> active_window() const { return std::nullopt; }
    virtual std::optional<std::vector<kelv::WindowId>> window_stack() const { return std::nullopt; }
    // The clipboard and the primary selection; a client without them reads none and drops writes.
    virtual std::optional<kelv::ClipboardItem> read_from_clipboard() { return std::nullopt; }
    virtual void write_to_clipboard(kelv::ClipboardItem) {}
    virtual std::optional<kelv::ClipboardItem> read_from_primary() { return std::nullopt; }
    virtual void write_to_primary(kelv::ClipboardItem) {}
    // The types the clipboard offers, known without reading it; none where
    // the client cannot tell. `changed` may run on any thread.
    virtual std::optional<std::vector<std::string>> clipboard_types() const { return std::nullopt; }
    virtual void on_clipboard_changed(std::function<void()> /*changed*/) {}
    // The pointer cursor over this client's windows; a client without one keeps it visible.
    virtual void set_cursor_style(kelv::CursorStyle) {}
    virtual void hide_cursor_until_mouse_moves() {}
    virtual bool is_cursor_visible() const { return true; }
};

enum class ClientKind : std::uint8_t { headless = 0, wayland = 1, x11 = 2 };

struct LinuxClient {
    ClientKind kind = ClientKind::headless;
    std::shared_ptr<HeadlessClient> headless; // kind headless
    std::shared_ptr<DisplayClient> display;   // kind wayland or x11

    static LinuxClient new_headless() { return {ClientKind::headless, std::make_shared<HeadlessClient>(), nullptr}; }
    bool has_open_windows() const;
    // None for the headless client.
    std::optional<kelv::DisplayEnvironment> display_environment() const;
    // The parent of a portal dialog; the headless client has no window to offer.
    DialogParent dialog_parent() const;
};

// Start-up information taken out of the environment before any thread starts.
struct StartupHandover {
    std::optional<std::string> activation_token;
    vorna::base::UniqueFd wayland_socket;
};

// Connects the Wayland (use_x11 false) or X11 client named by the environment.
using DisplayConnector = std::function<std::expected<LinuxClient, kelv::Error>(
    bool use_x11, const kelv::DisplayEnvironment& environment, StartupHandover handover)>;

struct LinuxCommon {
    kelv::BackgroundExecutor background_executor;
    kelv::ForegroundExecutor foreground_executor;
    std::shared_ptr<kelv::TextSystem> text_system;
    LoopSignal loop_signal;
    ChannelSender<SystemPowerEvent> power_events;
    std::vector<kelv::Menu> menus;
    std::optional<std::string> stored_text;
    std::shared_ptr<SystemNotifications> notifications;
    // Started by the first registration of their callbacks, never restarted.
    std::unique_ptr<SleepWakeWatcher> sleep_wake_watcher;
    std::unique_ptr<PowerModeMonitor> power_mode_monitor;
    std::shared_ptr<IdleSleepInhibitor> idle_sleep_inhibitor;
    // Started by the first file or folder dialog.
    std::shared_ptr<class FileChooserPortal> file_chooser;

    std::move_only_function<void(std::vector<std::string>)> on_open_urls;
    std::vector<std::move_only_function<void()>> on_quit;
    std::array<std::move_only_function<void()>, 4> dormant;
    std::move_only_function<void()> on_keyboard_layout_changed;
    std::move_only_function<void(float)> on_text_scaling_factor_changed;
    std::move_only_function<void()> on_system_will_sleep;
    std::move_only_function<void()> on_system_did_wake;
    std::move_only_function<void()> on_power_mode_changed;
    std::move_only_function<void()> on_displays_changed;

    // Called after each main-thread task when set (the X11 client drains its connection there).
    std::shared_ptr<std::function<void()>> after_task_hook;
    float text_scaling_factor = 1.0f;
    kelv::WindowButtonLayout button_layout;
    bool flag = false;
    kelv::WindowAppearance appearance = kelv::WindowAppearance::light;
    // False while a display client waits for the desktop's initial look; what
    // waits for it meanwhile runs once it is known.
    bool desktop_look_known = true;
    std::vector<std::move_only_function<void()>> desktop_look_waiters;
    void mark_desktop_look_known() {
        desktop_look_known = true;
        for (auto& waiter : std::exchange(desktop_look_waiters, {})) waiter();
    }
    kelv::PowerMode power_mode = kelv::PowerMode::undetermined;
};

class LinuxPlatform : public kelv::Platform {
public:
    explicit LinuxPlatform(WindowingModes modes);
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // Installs a client, drops the old one and tells the framework.
    void set_client(LinuxClient client);
    // The run loop's step between two dispatches: carries out a pending display-mode request.
    void run_display_transition();

    // Backends hand in how to connect; without one a windowed choice stays headless at start.
    void set_display_connector(DisplayConnector connector) { connector_ = std::move(connector); }
    const LinuxClient& client() const { return client_; }
    WindowingModes windowing_modes() const { return modes_; }
    const std::shared_ptr<LinuxCommon>& common() const { return common_; }
    const LoopHandle& loop_handle() const { return loop_handle_; }
    const std::shared_ptr<LinuxDispatcher>& dispatcher() const { return dispatcher_; }
    // Hands out the start-up information once; later calls give none.
    StartupHandover take_startup_handover();

    kelv::BackgroundExecutor background_executor() override;
    kelv::ForegroundExecutor foreground_executor() override;
    std::shared_ptr<kelv::TextSystem> text_system() override;
    void run(std::move_only_function<void()> on_launch) override;
    void quit() override;
    void restart(std::optional<std::filesystem::path> binary, std::vector<std::string> args) override;
    void set_startup_display_mode(kelv::DisplayModeRequest mode) override;
    kelv::Task<std::expected<void, kelv::Error>> request_display_mode(kelv::DisplayModeRequest mode) override;
    kelv::DisplayModeRequest display_mode() override;
    std::string_view display_backend_name() override;
    void activate(bool ignoring_other_apps) override;
    void hide() override;
    void hide_other_apps() override;
    void unhide_other_apps() override;
    void on_quit(std::move_only_function<void()> callback) override;
    std::expected<std::filesystem::path, kelv::Error> app_path() override;
    std::expected<std::filesystem::path, kelv::Error> path_for_auxiliary_executable(std::string_view name) override;

    std::vector<std::shared_ptr<kelv::PlatformDisplay>> displays() override;
    std::shared_ptr<kelv::PlatformDisplay> primary_display() override;
    void on_displays_changed(std::move_only_function<void()> callback) override;
    std::optional<kelv::WindowId> active_window() override;
    std::optional<std::vector<kelv::WindowId>> window_stack() override;
    std::expected<std::unique_ptr<kelv::PlatformWindow>, kelv::Error> open_window(kelv::WindowId handle,
                                                                                   kelv::WindowParams params) override;
    kelv::OneshotReceiver<std::expected<std::vector<std::string>, kelv::Error>> screen_capture_sources() override;

    kelv::WindowAppearance window_appearance() override;
    void when_desktop_look_known(std::move_only_function<void()> ready) override;
    kelv::WindowButtonLayout button_layout() override;
    float text_scaling_factor() override;
    void on_text_scaling_factor_changed(std::move_only_function<void(float)> callback) override;

    void open_url(std::string_view url) override;
    void on_open_urls(std::move_only_function<void(std::vector<std::string>)> callback) override;
    kelv::Task<std::expected<void, kelv::Error>> register_url_scheme(std::string_view scheme) override;
    kelv::OneshotReceiver<kelv::PathsResult> prompt_for_paths(kelv::PathPromptOptions options) override;
    kelv::OneshotReceiver<kelv::NewPathResult> prompt_for_new_path(std::filesystem::path folder,
                                                                   std::optional<std::string> suggested_name) override;
    void reveal_path(const std::filesystem::path& path) override;
    void open_with_system(const std::filesystem::path& path) override;

    void set_menus(std::vector<kelv::Menu> menus) override;
    std::vector<kelv::Menu> menus() override;

    void on_system_will_sleep(std::move_only_function<void()> callback) override;
    void on_system_did_wake(std::move_only_function<void()> callback) override;
    kelv::Task<std::expected<std::unique_ptr<kelv::IdleSleepGuard>, kelv::Error>>
    prevent_idle_sleep(std::string reason) override;
    kelv::PowerMode power_mode() override;
    void on_power_mode_changed(std::move_only_function<void()> callback) override;
    void set_dormant_callback(int index, std::move_only_function<void()> callback) override;

    void set_stored_text(std::string_view text) override;
    void show_notification(kelv::NotificationRequest request) override;
    void on_notification_action(std::move_only_function<void(kelv::NotificationActivation)> callback) override;

    void set_cursor_style(kelv::CursorStyle style) override;
    void hide_cursor_until_mouse_moves() override;
    bool is_cursor_visible() override;

    std::optional<kelv::ClipboardItem> read_from_clipboard() override;
    void write_to_clipboard(kelv::ClipboardItem item) override;
    std::optional<kelv::ClipboardItem> read_from_primary() override;
    void write_to_primary(kelv::ClipboardItem item) override;
    std::optional<std::vector<std::string>> clipboard_types() override;
    void on_clipboard_changed(std::move_only_function<void()> callback) override;

    kelv::Task<std::expected<void, kelv::Error>> write_credentials(std::string url, std::string username,
                                                                   std::vector<uint8_t> password) override;
    kelv::Task<std::expected<std::optional<kelv::Credentials>, kelv::Error>> read_credentials(std::string url) override;
    kelv::Task<std::expected<void, kelv::Error>> delete_credentials(std::string url) override;

    std::unique_ptr<kelv::PlatformKeyboardLayout> keyboard_layout() override;
    std::shared_ptr<kelv::PlatformKeyboardMapper> keyboard_mapper() override;
    void on_keyboard_layout_changed(std::move_only_function<void()> callback) override;

private:
    void choose_startup_client();
    std::expected<LinuxClient, kelv::Error> connect(bool use_x11, const kelv::DisplayEnvironment& environment,
                                                    StartupHandover handover);

    std::shared_ptr<LinuxDispatcher> dispatcher_;
    std::shared_ptr<LinuxCommon> common_;
    LoopHandle loop_handle_;
    std::unique_ptr<EventLoop> event_loop_;
    LinuxClient client_;
    std::optional<kelv::DisplayModeRequest> startup_display_mode_;
    std::optional<StartupHandover> startup_handover_;
    std::optional<kelv::DisplayModeRequest> pending_transition_;
    std::optional<kelv::OneshotSender<std::expected<void, kelv::Error>>> completion_sender_;
    WindowingModes modes_;
    DisplayConnector connector_;
};

// The platform entry: called once, on the thread that becomes the main thread.
// Headless alone when `headless` is true or JYX_HEADLESS is present (with any
// value), otherwise Wayland, X11 and headless. The app owns the platform.
std::unique_ptr<kelv::Platform> current_platform(bool headless);

class LinuxKeyboardLayout : public kelv::PlatformKeyboardLayout {
public:
    explicit LinuxKeyboardLayout(std::string name) : name_(std::move(name)) {}
    std::string id() const override { return name_; }
    std::string name() const override { return name_; }

private:
    std::string name_;
};

class LinuxKeyboardMapper : public kelv::PlatformKeyboardMapper {
public:
    kelv::Keystroke map_keystroke(kelv::Keystroke keystroke) const override { return keystroke; }
};

} // namespace kelv::linux_platform
