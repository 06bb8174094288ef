#pragma once
// The platform interface: everything the framework asks of the operating system's
// windowing and desktop services. The app holds one Platform and calls it on the main
// thread only. A Linux implementation lives in linux/; kelv/testing has an in-memory one.
// It lives beside the app rather than in kelv/platform because it hands out executors,
// tasks and the text system, which all sit above the platform's plain types.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv/executor/channel.h"
#include "kelv/executor/executor.h"
#include "kelv/executor/task.h"
#include "kelv/platform/clipboard.h"
#include "kelv/platform/dispatcher.h"
#include "kelv/platform/error.h"
#include "kelv/platform/keystroke.h"
#include "kelv/platform/menu.h"
#include "kelv/platform/platform_types.h"
#include "kelv/platform/platform_window.h"

namespace kelv {

class TextSystem;  // kelv/text/text_system.h

class PlatformKeyboardLayout {
public:
    virtual ~PlatformKeyboardLayout() = default;
    virtual std::string id() const = 0;
    virtual std::string name() const = 0;
};

class PlatformKeyboardMapper {
public:
    virtual ~PlatformKeyboardMapper() = default;
    virtual Keystroke map_keystroke(Keystroke keystroke) const = 0;
};

// Keeps the system from going idle until released; dropping it without release sends nothing.
class IdleSleepGuard {
public:
    virtual ~IdleSleepGuard() = default;
    virtual void release() = 0;
};

struct Credentials {
    std::string username;
    std::vector<uint8_t> password;
    friend bool operator==(const Credentials&, const Credentials&) = default;
};

using PathsResult = std::expected<std::optional<std::vector<std::filesystem::path>>, Error>;
using NewPathResult = std::expected<std::optional<std::filesystem::path>, Error>;

class Platform {
public:
    virtual ~Platform() = default;

    // Executors and text.
    virtual BackgroundExecutor background_executor() = 0;
    virtual ForegroundExecutor foreground_executor() = 0;
    virtual std::shared_ptr<TextSystem> text_system() = 0;

    // Life cycle.
    virtual void run(std::move_only_function<void()> on_launch) = 0;
    virtual void quit() = 0;
    virtual void restart(std::optional<std::filesystem::path> binary, std::vector<std::string> args) = 0;
    virtual void set_startup_display_mode(DisplayModeRequest mode) = 0;
    virtual Task<std::expected<void, Error>> request_display_mode(DisplayModeRequest mode) = 0;
    virtual DisplayModeRequest display_mode() = 0;
    virtual std::string_view display_backend_name() = 0;
    virtual void activate(bool ignoring_other_apps) = 0;
    virtual void hide() = 0;
    virtual void hide_other_apps() = 0;
    virtual void unhide_other_apps() = 0;
    // Adds a callback run once when the run ends; each one registered runs, in the order given.
    virtual void on_quit(std::move_only_function<void()> callback) = 0;
    [[nodiscard]] virtual std::expected<std::filesystem::path, Error> app_path() = 0;
    [[nodiscard]] virtual std::expected<std::filesystem::path, Error> path_for_auxiliary_executable(std::string_view name) = 0;

    // Displays and windows.
    virtual std::vector<std::shared_ptr<PlatformDisplay>> displays() = 0;
    virtual std::shared_ptr<PlatformDisplay> primary_display() = 0;  // may be null
    virtual void on_displays_changed(std::move_only_function<void()> callback) = 0;
    virtual std::optional<WindowId> active_window() = 0;
    virtual std::optional<std::vector<WindowId>> window_stack() = 0;  // topmost first
    [[nodiscard]] virtual std::expected<std::unique_ptr<PlatformWindow>, Error> open_window(WindowId handle,
                                                                               WindowParams params) = 0;
    virtual OneshotReceiver<std::expected<std::vector<std::string>, Error>> screen_capture_sources() = 0;

    // Desktop appearance.
    virtual WindowAppearance window_appearance() = 0;
    // Runs `ready` on the main thread once the desktop's look (appearance, button layout,
    // text scale) is known, or once the platform stopped waiting for it; at once when
    // nothing is awaited. A first window opened then starts with the desktop's look.
    virtual void when_desktop_look_known(std::move_only_function<void()> ready) { ready(); }
    virtual WindowButtonLayout button_layout() = 0;
    virtual float text_scaling_factor() = 0;
    virtual void on_text_scaling_factor_changed(std::move_only_function<void(float)> callback) = 0;

    // Opening things and dialogs.
    virtual void open_url(std::string_view url) = 0;
    virtual void on_open_urls(std::move_only_function<void(std::vector<std::string>)> callback) = 0;
    virtual Task<std::expected<void, Error>> register_url_scheme(std::string_view scheme) = 0;
    virtual OneshotReceiver<PathsResult> prompt_for_paths(PathPromptOptions options) = 0;
    virtual OneshotReceiver<NewPathResult> prompt_for_new_path(std::filesystem::path folder,
                                                               std::optional<std::string> suggested_name) = 0;
    virtual void reveal_path(const std::filesystem::path& path) = 0;
    virtual void open_with_system(const std::filesystem::path& path) = 0;

    // Menus.
    virtual void set_menus(std::vector<Menu> menus) = 0;
    virtual std::vector<Menu> menus() = 0;

    // Power and sleep.
    virtual void on_system_will_sleep(std::move_only_function<void()> callback) = 0;
    virtual void on_system_did_wake(std::move_only_function<void()> callback) = 0;
    virtual Task<std::expected<std::unique_ptr<IdleSleepGuard>, Error>> prevent_idle_sleep(std::string reason) = 0;
    virtual PowerMode power_mode() = 0;
    virtual void on_power_mode_changed(std::move_only_function<void()> callback) = 0;
    // Slots the framework fills but this platform never calls (index 0 to 3).
    virtual void set_dormant_callback(int index, std::move_only_function<void()> callback) = 0;

    // Notifications; the stored text is the application name they carry.
    virtual void set_stored_text(std::string_view text) = 0;
    virtual void show_notification(NotificationRequest request) = 0;
    virtual void on_notification_action(std::move_only_function<void(NotificationActivation)> callback) = 0;

    // Cursor.
    virtual void set_cursor_style(CursorStyle style) = 0;
    virtual void hide_cursor_until_mouse_moves() = 0;
    virtual bool is_cursor_visible() = 0;

    // Clipboard and primary selection.
    virtual std::optional<ClipboardItem> read_from_clipboard() = 0;
    virtual void write_to_clipboard(ClipboardItem item) = 0;
    [[nodiscard]] virtual std::expected<std::optional<ClipboardItem>, Error> read_from_clipboard_as_result() {
        return read_from_clipboard();
    }
    virtual std::optional<ClipboardItem> read_from_primary() = 0;
    virtual void write_to_primary(ClipboardItem item) = 0;
    // The types the clipboard's owner offers now ("text/uri-list"), known
    // without reading its data; none when this platform cannot tell.
    virtual std::optional<std::vector<std::string>> clipboard_types() { return std::nullopt; }
    // Runs on the main thread whenever what the clipboard offers may have changed.
    virtual void on_clipboard_changed(std::move_only_function<void()>) {}

    // Keyring.
    virtual Task<std::expected<void, Error>> write_credentials(std::string url, std::string username,
                                                               std::vector<uint8_t> password) = 0;
    virtual Task<std::expected<std::optional<Credentials>, Error>> read_credentials(std::string url) = 0;
    virtual Task<std::expected<void, Error>> delete_credentials(std::string url) = 0;

    // Keyboard.
    virtual std::unique_ptr<PlatformKeyboardLayout> keyboard_layout() = 0;
    virtual std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() = 0;
    virtual void on_keyboard_layout_changed(std::move_only_function<void()> callback) = 0;
};

}  // namespace kelv
