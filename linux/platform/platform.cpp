#include "linux/platform/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "kelv/text/text_system.h"
#include "linux/dbus/keyring.h"
#include "linux/portal/file_chooser.h"
#include "linux/portal/opening.h"
#include "linux/log/log.h"
#include "linux/platform/restart.h"
#include "linux/x11/client.h"
#include "linux/wayland/client.h"
#include "linux/x11/clipboard.h"
#include "base/utf8.h"

namespace kelv::linux_platform {
namespace {

void not_implemented(std::string_view operation) {
    log(LogLevel::info, platform_log_target,
        std::string(operation) + " is not implemented on Linux, ignoring the call");
}

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The activation token and an inherited compositor socket, removed from the
// environment so that programs started later do not inherit them.
StartupHandover take_startup_environment() {
    StartupHandover handover;
    if (auto token = environment_value("XDG_ACTIVATION_TOKEN"); token && !token->empty() && vorna::base::is_valid_utf8(*token)) {
        handover.activation_token = std::move(token);
    }
    ::unsetenv("XDG_ACTIVATION_TOKEN");

    if (auto socket = environment_value("WAYLAND_SOCKET")) {
        ::unsetenv("WAYLAND_SOCKET");
        std::string_view digits = *socket;
        if (!digits.empty() && digits.front() == '+') {
            digits.remove_prefix(1);
        }
        std::int32_t fd = -1;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        const bool parsed = !digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
                            vorna::base::is_valid_utf8(*socket) && !(socket->starts_with("+-"));
        if (!parsed || fd < 0) {
            log(LogLevel::error, wayland_client_log_target,
                "ignoring WAYLAND_SOCKET=" + quote_escaped(*socket) + ", which is not a file descriptor");
        } else {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
                log(LogLevel::error, wayland_client_log_target,
                    "ignoring WAYLAND_SOCKET=" + std::to_string(fd) + ": " + errno_text(errno));
            } else {
                handover.wayland_socket = vorna::base::UniqueFd(fd);
            }
        }
    }
    return handover;
}

kelv::DisplayEnvironment environment_snapshot() {
    return {environment_value("WAYLAND_DISPLAY"), environment_value("DISPLAY"), environment_value("XDG_RUNTIME_DIR"),
            environment_value("XDG_CURRENT_DESKTOP"), std::nullopt};
}

void dispatch_system_power_event(LinuxCommon& common, const SystemPowerEvent& event) {
    switch (event.kind) {
    case SystemPowerEvent::Kind::will_sleep: invoke_stored_callback(common.on_system_will_sleep); break;
    case SystemPowerEvent::Kind::did_wake: invoke_stored_callback(common.on_system_did_wake); break;
    case SystemPowerEvent::Kind::power_mode_changed:
        if (event.mode != common.power_mode) {
            common.power_mode = event.mode;
            invoke_stored_callback(common.on_power_mode_changed);
        }
        break;
    }
}

template <class T>
kelv::OneshotReceiver<T> answered(T value) {
    auto [sender, receiver] = kelv::oneshot<T>();
    sender.send(std::move(value));
    return std::move(receiver);
}

} // namespace

bool LinuxClient::has_open_windows() const {
    if (kind == ClientKind::headless) {
        // Every headless window holds a reference to its client.
        return headless.use_count() > 1;
    }
    return display && display->has_open_windows();
}

std::optional<kelv::DisplayEnvironment> LinuxClient::display_environment() const {
    if (kind == ClientKind::headless || !display) {
        return std::nullopt;
    }
    return display->display_environment();
}

DialogParent LinuxClient::dialog_parent() const {
    if (kind == ClientKind::headless || !display) {
        return DialogParent::ready(std::optional<WindowIdentifier>());
    }
    return display->dialog_parent();
}

LinuxPlatform::LinuxPlatform(WindowingModes modes) : client_(LinuxClient::new_headless()), modes_(modes) {
    auto handover = take_startup_environment();

    auto loop = EventLoop::create();
    if (!loop) {
        stop_program("failed to create Linux event loop");
    }
    event_loop_ = std::move(*loop);
    loop_handle_ = event_loop_->handle();

    auto main_queue = make_main_thread_queue();
    auto power = make_channel<SystemPowerEvent>();
    if (!main_queue || !power) {
        stop_program("failed to create Linux event loop");
    }
    auto text_system = std::make_shared<kelv::TextSystem>();
    dispatcher_ = LinuxDispatcher::create(main_queue->sender, main_queue->ping);

    common_ = std::make_shared<LinuxCommon>(LinuxCommon{
        .background_executor = kelv::BackgroundExecutor(dispatcher_),
        .foreground_executor = kelv::ForegroundExecutor(dispatcher_),
        .text_system = std::move(text_system),
        .loop_signal = event_loop_->signal(),
        .power_events = power->first,
    });
    common_->notifications = std::make_shared<SystemNotifications>(common_->foreground_executor);
    common_->idle_sleep_inhibitor =
        std::make_shared<IdleSleepInhibitor>(common_->foreground_executor, common_->background_executor);

    std::weak_ptr<LinuxCommon> weak_common = common_;
    auto registered = register_main_thread_queue(
        loop_handle_, main_queue->receiver, main_queue->ping_receiver, [weak_common] {
            auto common = weak_common.lock();
            if (!common) {
                return;
            }
            // Looked up after each task, so a task may install the hook for itself.
            if (auto hook = common->after_task_hook) {
                (*hook)();
            }
        });
    if (!registered) {
        stop_program("failed to register Linux event sources: failed to register foreground executor: " +
                     registered.error());
    }
    auto power_registered = insert_channel(loop_handle_, std::move(power->second), [weak_common](SystemPowerEvent* event) {
        auto common = weak_common.lock();
        if (common && event != nullptr) {
            dispatch_system_power_event(*common, *event);
        }
    });
    if (!power_registered) {
        stop_program("failed to register Linux event sources: failed to register power listener: " +
                     power_registered.error());
    }
    startup_handover_ = std::move(handover);
}

LinuxPlatform::~LinuxPlatform() {
    // The real client is torn down the normal way, and the framework hears of it.
    set_client(LinuxClient::new_headless());
    wait_for_clipboard_handover();
    event_loop_.reset();
}

StartupHandover LinuxPlatform::take_startup_handover() {
    auto handover = std::move(startup_handover_);
    startup_handover_.reset();
    return handover ? std::move(*handover) : StartupHandover{};
}

void LinuxPlatform::set_client(LinuxClient client) {
    auto old = std::exchange(client_, std::move(client));
    old = {};
    invoke_stored_callback(common_->on_keyboard_layout_changed);
    invoke_stored_callback(common_->on_displays_changed);
}

std::expected<LinuxClient, kelv::Error> LinuxPlatform::connect(bool use_x11, const kelv::DisplayEnvironment& environment,
                                                               StartupHandover handover) {
    if (!connector_) {
        return std::unexpected(kelv::Error{std::string("no ") + (use_x11 ? "X11" : "Wayland") +
                                               " display client is built into this program",
                                           {}});
    }
    return connector_(use_x11, environment, std::move(handover));
}

void LinuxPlatform::choose_startup_client() {
    auto request = std::move(startup_display_mode_);
    startup_display_mode_.reset();
    if (!request) {
        request = kelv::DisplayModeWindowed{environment_snapshot()};
    }
    auto handover = take_startup_handover();
    if (auto* windowed = std::get_if<kelv::DisplayModeWindowed>(&*request)) {
        if (auto server = choose_display_server(modes_, windowed->environment)) {
            const bool use_x11 = *server == DisplayServer::x11;
            if (!connector_ && modes_.allows(WindowingModes::headless)) {
                log(LogLevel::info, platform_log_target,
                    std::string("no ") + (use_x11 ? "X11" : "Wayland") +
                        " display client is built into this program; running headless");
                return; // the hand-over goes with `handover`
            }
            auto connected = connect(use_x11, windowed->environment, std::move(handover));
            if (!connected) {
                stop_program(connected.error().chain());
            }
            set_client(std::move(*connected));
            return;
        }
    }
    if (!modes_.allows(WindowingModes::headless)) {
        stop_program(modes_.text() + " does not allow starting headless, and no allowed display server was given");
    }
    // Staying headless: the token and the inherited socket are dropped here.
}

void LinuxPlatform::run(std::move_only_function<void()> on_launch) {
    auto loop = std::move(event_loop_);
    if (!loop) {
        stop_program("App is already running");
    }
    choose_startup_client();
    // Cleared before the launch callback, so that a quit it asks for is honoured.
    common_->loop_signal.clear();
    on_launch();
    on_launch = nullptr;

    std::expected<void, std::string> ended;
    while (!common_->loop_signal.is_stopped()) {
        ended = loop->dispatch(std::nullopt);
        if (!ended) {
            break;
        }
        run_display_transition();
    }
    if (!ended) {
        log(LogLevel::error, platform_log_target, ended.error());
    }
    auto on_quit = std::exchange(common_->on_quit, {});
    for (auto& callback : on_quit) {
        callback();
    }
    loop.reset();
    // Clients dropped while running may still be handing their clipboard over.
    wait_for_clipboard_handover();
}

void LinuxPlatform::quit() { common_->loop_signal.stop(); }

void LinuxPlatform::restart(std::optional<std::filesystem::path> binary, std::vector<std::string> args) {
    const pid_t pid = ::getpid();
    std::filesystem::path program;
    if (binary) {
        program = std::move(*binary);
    } else {
        auto path = running_executable_path();
        if (!path) {
            log(LogLevel::error, platform_log_target, "Failed to get app path: " + path.error());
            return;
        }
        program = std::move(*path);
    }
    log(LogLevel::info, platform_log_target, "Restarting process, using app path: " + quote_escaped(program.string()));
    if (auto spawned = spawn_relauncher(pid, program, args); !spawned) {
        log(LogLevel::error, platform_log_target, "failed to spawn restart script: " + spawned.error());
        return;
    }
    common_->loop_signal.stop();
}

void LinuxPlatform::set_startup_display_mode(kelv::DisplayModeRequest mode) { startup_display_mode_ = std::move(mode); }

kelv::Task<std::expected<void, kelv::Error>> LinuxPlatform::request_display_mode(kelv::DisplayModeRequest mode) {
    using Result = std::expected<void, kelv::Error>;
    auto refuse = [](std::string message) {
        return kelv::Task<Result>::ready(Result(std::unexpected(kelv::Error{std::move(message), {}})));
    };
    if (pending_transition_) {
        return refuse("a display mode transition is already in progress");
    }
    if (std::holds_alternative<kelv::DisplayModeHeadless>(mode)) {
        if (!modes_.allows(WindowingModes::headless)) {
            return refuse(modes_.text() + " does not allow headless mode");
        }
        if (client_.kind == ClientKind::headless) {
            return refuse("already headless");
        }
    } else {
        if (client_.kind != ClientKind::headless) {
            return refuse(std::string("already windowed (") + (client_.kind == ClientKind::wayland ? "Wayland" : "X11") +
                          "); switch to headless mode first");
        }
        if (!choose_display_server(modes_, std::get<kelv::DisplayModeWindowed>(mode).environment)) {
            return refuse("the environment names no display server that " + modes_.text() + " allows");
        }
    }
    auto [sender, receiver] = kelv::oneshot<Result>();
    completion_sender_ = std::move(sender); // a previous waiter finishes as canceled
    pending_transition_ = std::move(mode);
    dispatcher_->wake_main_loop();
    return common_->foreground_executor.spawn([receiver = std::move(receiver)]() mutable -> kelv::Task<Result> {
        auto outcome = co_await receiver;
        if (!outcome) {
            co_return std::unexpected(kelv::Error{"display mode transition was canceled", {}});
        }
        co_return std::move(*outcome);
    });
}

void LinuxPlatform::run_display_transition() {
    if (!pending_transition_) {
        return;
    }
    // The request stays pending while the change is made, so one made meanwhile is refused.
    const auto request = *pending_transition_;
    std::expected<void, kelv::Error> outcome;
    if (client_.has_open_windows()) {
        outcome = std::unexpected(kelv::Error{"a window was opened while switching display modes", {}});
    } else if (std::holds_alternative<kelv::DisplayModeHeadless>(request)) {
        set_client(LinuxClient::new_headless());
    } else {
        const auto& environment = std::get<kelv::DisplayModeWindowed>(request).environment;
        if (auto server = choose_display_server(modes_, environment)) {
            auto connected = connect(*server == DisplayServer::x11, environment, StartupHandover{});
            if (connected) {
                set_client(std::move(*connected));
            } else {
                outcome = std::unexpected(connected.error());
            }
        } else {
            outcome = std::unexpected(kelv::Error{"the environment names no allowed Wayland or X11 display server", {}});
        }
    }
    pending_transition_.reset();
    auto sender = std::move(completion_sender_);
    completion_sender_.reset();
    if (sender) {
        sender->send(std::move(outcome));
    }
}

kelv::DisplayModeRequest LinuxPlatform::display_mode() {
    if (auto environment = client_.display_environment()) {
        return kelv::DisplayModeWindowed{std::move(*environment)};
    }
    return kelv::DisplayModeHeadless{};
}

std::string_view LinuxPlatform::display_backend_name() {
    static constexpr std::string_view names[] = {"headless", "Wayland", "X11"};
    return names[static_cast<std::size_t>(client_.kind)];
}

kelv::BackgroundExecutor LinuxPlatform::background_executor() { return common_->background_executor; }
kelv::ForegroundExecutor LinuxPlatform::foreground_executor() { return common_->foreground_executor; }
std::shared_ptr<kelv::TextSystem> LinuxPlatform::text_system() { return common_->text_system; }

void LinuxPlatform::activate(bool) { not_implemented("activate"); }
void LinuxPlatform::hide() { not_implemented("hide"); }
void LinuxPlatform::hide_other_apps() { not_implemented("hide_other_apps"); }
void LinuxPlatform::unhide_other_apps() { not_implemented("unhide_other_apps"); }
void LinuxPlatform::on_quit(std::move_only_function<void()> callback) { common_->on_quit.push_back(std::move(callback)); }

std::expected<std::filesystem::path, kelv::Error> LinuxPlatform::app_path() {
    auto path = running_executable_path();
    if (!path) {
        return std::unexpected(kelv::Error{path.error(), {}});
    }
    return *path;
}

std::expected<std::filesystem::path, kelv::Error> LinuxPlatform::path_for_auxiliary_executable(std::string_view) {
    return std::unexpected(
        kelv::Error{"Platform<LinuxPlatform>::path_for_auxiliary_executable is not implemented yet", {}});
}

// Displays, focus and stacking come from the windowed clients; the headless client has none.
std::vector<std::shared_ptr<kelv::PlatformDisplay>> LinuxPlatform::displays() {
    return client_.display ? client_.display->displays() : std::vector<std::shared_ptr<kelv::PlatformDisplay>>{};
}
std::shared_ptr<kelv::PlatformDisplay> LinuxPlatform::primary_display() {
    return client_.display ? client_.display->primary_display() : nullptr;
}
void LinuxPlatform::on_displays_changed(std::move_only_function<void()> callback) {
    common_->on_displays_changed = std::move(callback);
}
std::optional<kelv::WindowId> LinuxPlatform::active_window() {
    return client_.display ? client_.display->active_window() : std::nullopt;
}
std::optional<std::vector<kelv::WindowId>> LinuxPlatform::window_stack() {
    return client_.display ? client_.display->window_stack() : std::nullopt;
}

std::expected<std::unique_ptr<kelv::PlatformWindow>, kelv::Error> LinuxPlatform::open_window(kelv::WindowId handle,
                                                                                              kelv::WindowParams params) {
    if (client_.kind != ClientKind::headless) {
        if (!client_.display) {
            return std::unexpected(kelv::Error{"this display client cannot open windows yet", {}});
        }
        // A window's constructor may use the platform; the client stays alive meanwhile.
        auto display = client_.display;
        return display->open_window(handle, std::move(params));
    }
    return std::make_unique<HeadlessWindow>(client_.headless, params.bounds);
}

kelv::OneshotReceiver<std::expected<std::vector<std::string>, kelv::Error>> LinuxPlatform::screen_capture_sources() {
    return answered<std::expected<std::vector<std::string>, kelv::Error>>(
        std::unexpected(kelv::Error{"kelv was compiled without the screen-capture feature", {}}));
}

kelv::WindowAppearance LinuxPlatform::window_appearance() { return common_->appearance; }

void LinuxPlatform::when_desktop_look_known(std::move_only_function<void()> ready) {
    if (common_->desktop_look_known) {
        ready();
        return;
    }
    common_->desktop_look_waiters.push_back(std::move(ready));
}
kelv::WindowButtonLayout LinuxPlatform::button_layout() { return common_->button_layout; }
float LinuxPlatform::text_scaling_factor() { return common_->text_scaling_factor; }
void LinuxPlatform::on_text_scaling_factor_changed(std::move_only_function<void(float)> callback) {
    common_->on_text_scaling_factor_changed = std::move(callback);
}

// Opening goes through the opener programs and the desktop portal, with the
// asking client's display; a headless client opens no URL or folder.
void LinuxPlatform::open_url(std::string_view url) {
    if (auto environment = client_.display_environment()) {
        spawn_open_uri(common_->background_executor, std::string(url), std::nullopt, std::move(environment));
    }
}
void LinuxPlatform::on_open_urls(std::move_only_function<void(std::vector<std::string>)> callback) {
    common_->on_open_urls = std::move(callback);
}
kelv::Task<std::expected<void, kelv::Error>> LinuxPlatform::register_url_scheme(std::string_view) {
    return kelv::Task<std::expected<void, kelv::Error>>::ready(
        std::unexpected(kelv::Error{"register_url_scheme unimplemented", {}}));
}

// The dialogs are the portal's; the task waits for it on the main thread without blocking.
kelv::OneshotReceiver<kelv::PathsResult> LinuxPlatform::prompt_for_paths(kelv::PathPromptOptions options) {
    if (!common_->file_chooser) {
        common_->file_chooser = std::make_shared<FileChooserPortal>();
    }
    auto [sender, receiver] = kelv::oneshot<kelv::PathsResult>();
    common_->foreground_executor
        .spawn([sender = std::move(sender),
                dialog = prompt_for_paths_task(common_->file_chooser, client_.dialog_parent(), std::move(options))](
                   ) mutable -> kelv::Task<void> { sender.send(co_await std::move(dialog)); })
        .detach();
    return std::move(receiver);
}
kelv::OneshotReceiver<kelv::NewPathResult> LinuxPlatform::prompt_for_new_path(std::filesystem::path folder,
                                                                             std::optional<std::string> suggested_name) {
    if (!common_->file_chooser) {
        common_->file_chooser = std::make_shared<FileChooserPortal>();
    }
    auto [sender, receiver] = kelv::oneshot<kelv::NewPathResult>();
    common_->foreground_executor
        .spawn([sender = std::move(sender),
                dialog = prompt_for_new_path_task(common_->file_chooser, client_.dialog_parent(), std::move(folder),
                                                  std::move(suggested_name))]() mutable -> kelv::Task<void> {
            sender.send(co_await std::move(dialog));
        })
        .detach();
    return std::move(receiver);
}
void LinuxPlatform::reveal_path(const std::filesystem::path& path) {
    if (auto environment = client_.display_environment()) {
        spawn_reveal_path(common_->background_executor, path, std::nullopt, std::move(environment));
    }
}
void LinuxPlatform::open_with_system(const std::filesystem::path& path) {
    spawn_xdg_open_path(common_->background_executor, path, client_.display_environment());
}

void LinuxPlatform::set_menus(std::vector<kelv::Menu> menus) { common_->menus = std::move(menus); }
std::vector<kelv::Menu> LinuxPlatform::menus() { return common_->menus; }

namespace {
void ensure_sleep_wake_watcher(LinuxCommon& common) {
    if (common.sleep_wake_watcher) {
        return;
    }
    common.sleep_wake_watcher = std::make_unique<SleepWakeWatcher>(common.power_events);
}
} // namespace

void LinuxPlatform::on_system_will_sleep(std::move_only_function<void()> callback) {
    common_->on_system_will_sleep = std::move(callback);
    ensure_sleep_wake_watcher(*common_);
}
void LinuxPlatform::on_system_did_wake(std::move_only_function<void()> callback) {
    common_->on_system_did_wake = std::move(callback);
    ensure_sleep_wake_watcher(*common_);
}
kelv::Task<std::expected<std::unique_ptr<kelv::IdleSleepGuard>, kelv::Error>>
LinuxPlatform::prevent_idle_sleep(std::string reason) {
    return common_->idle_sleep_inhibitor->prevent_idle_sleep(std::move(reason));
}
kelv::PowerMode LinuxPlatform::power_mode() { return common_->power_mode; }
void LinuxPlatform::on_power_mode_changed(std::move_only_function<void()> callback) {
    common_->on_power_mode_changed = std::move(callback);
    if (!common_->power_mode_monitor) {
        common_->power_mode_monitor = std::make_unique<PowerModeMonitor>(common_->power_events);
    }
}
void LinuxPlatform::set_dormant_callback(int index, std::move_only_function<void()> callback) {
    if (index >= 0 && index < static_cast<int>(common_->dormant.size())) {
        common_->dormant[static_cast<std::size_t>(index)] = std::move(callback);
    }
}

void LinuxPlatform::set_stored_text(std::string_view text) { common_->stored_text = std::string(text); }
void LinuxPlatform::show_notification(kelv::NotificationRequest request) {
    common_->notifications->show(request, common_->stored_text);
}
void LinuxPlatform::on_notification_action(std::move_only_function<void(kelv::NotificationActivation)> callback) {
    common_->notifications->on_activation(std::move(callback));
}

// The headless client has no cursor; it counts as visible.
void LinuxPlatform::set_cursor_style(kelv::CursorStyle style) {
    if (client_.display) client_.display->set_cursor_style(style);
}
void LinuxPlatform::hide_cursor_until_mouse_moves() {
    if (client_.display) client_.display->hide_cursor_until_mouse_moves();
}
bool LinuxPlatform::is_cursor_visible() { return client_.display ? client_.display->is_cursor_visible() : true; }

// The clipboard belongs to the windowed clients; headless has none.
std::optional<kelv::ClipboardItem> LinuxPlatform::read_from_clipboard() {
    return client_.display ? client_.display->read_from_clipboard() : std::nullopt;
}
void LinuxPlatform::write_to_clipboard(kelv::ClipboardItem item) {
    if (client_.display) {
        client_.display->write_to_clipboard(std::move(item));
    }
}
std::optional<std::vector<std::string>> LinuxPlatform::clipboard_types() {
    return client_.display ? client_.display->clipboard_types() : std::nullopt;
}
void LinuxPlatform::on_clipboard_changed(std::move_only_function<void()> callback) {
    if (!client_.display) return;
    // The client hears of a change on a thread of its own; the callback runs on ours.
    auto shared = std::make_shared<std::move_only_function<void()>>(std::move(callback));
    client_.display->on_clipboard_changed([foreground = common_->foreground_executor, shared] {
        foreground.post([shared] { (*shared)(); });
    });
}
std::optional<kelv::ClipboardItem> LinuxPlatform::read_from_primary() {
    return client_.display ? client_.display->read_from_primary() : std::nullopt;
}
void LinuxPlatform::write_to_primary(kelv::ClipboardItem item) {
    if (client_.display) {
        client_.display->write_to_primary(std::move(item));
    }
}

// Each call copies its arguments into a task of its own on the background
// executor; the keyring calls block there, never on the main thread.
kelv::Task<std::expected<void, kelv::Error>> LinuxPlatform::write_credentials(std::string url, std::string username,
                                                                              std::vector<uint8_t> password) {
    return common_->background_executor.spawn(
        [url = std::move(url), username = std::move(username), password = std::move(password)] {
            return write_keyring_credentials(url, username, password);
        });
}
kelv::Task<std::expected<std::optional<kelv::Credentials>, kelv::Error>> LinuxPlatform::read_credentials(std::string url) {
    return common_->background_executor.spawn([url = std::move(url)] { return read_keyring_credentials(url); });
}
kelv::Task<std::expected<void, kelv::Error>> LinuxPlatform::delete_credentials(std::string url) {
    return common_->background_executor.spawn([url = std::move(url)] { return delete_keyring_credentials(url); });
}

std::unique_ptr<kelv::PlatformKeyboardLayout> LinuxPlatform::keyboard_layout() {
    if (client_.kind == ClientKind::headless || !client_.display) {
        return std::make_unique<LinuxKeyboardLayout>("unknown");
    }
    return std::make_unique<LinuxKeyboardLayout>(client_.display->keyboard_layout_name());
}
std::shared_ptr<kelv::PlatformKeyboardMapper> LinuxPlatform::keyboard_mapper() {
    return std::make_shared<LinuxKeyboardMapper>();
}
void LinuxPlatform::on_keyboard_layout_changed(std::move_only_function<void()> callback) {
    common_->on_keyboard_layout_changed = std::move(callback);
}

std::unique_ptr<kelv::Platform> current_platform(bool headless) {
    auto platform =
        std::make_unique<LinuxPlatform>(windowing_modes_for(headless, std::getenv("JYX_HEADLESS") != nullptr));
    LinuxPlatform* owner = platform.get();
    platform->set_display_connector([owner](bool use_x11, const kelv::DisplayEnvironment& environment,
                                            StartupHandover handover) {
        if (!use_x11) {
            return connect_wayland_client(owner->common(), owner->loop_handle(), environment, std::move(handover));
        }
        return connect_display_client(owner->common(), owner->loop_handle(), environment, std::move(handover));
    });
    return platform;
}

} // namespace kelv::linux_platform
