#include "linux/wayland/client.h"

#include <poll.h>
#include <sys/epoll.h>

#include <cerrno>
#include <cstring>

#include <wayland-client.h>

#include "linux/log/log.h"
#include "linux/platform/client_sources.h"
#include "linux/platform/stored_callback.h"
#include "linux/wayland/protocols/xdg-activation-v1-client.h"
#include "linux/wayland/protocols/xdg-shell-client.h"

namespace kelv::linux_platform {
namespace {

struct RegistryContext {
    WaylandClient* client = nullptr;
    std::vector<GlobalEntry>* snapshot = nullptr; // set while the start-up takes its snapshot
};

const wl_output_listener output_listener{
    .geometry = [](void* data, wl_output* output, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                   std::int32_t subpixel, const char*, const char*,
                   std::int32_t) { listener_client(data)->handle_output_geometry(output, x, y, subpixel); },
    .mode = [](void* data, wl_output* output, std::uint32_t flags, std::int32_t width, std::int32_t height,
               std::int32_t refresh) { listener_client(data)->handle_output_mode(output, flags, width, height, refresh); },
    .done = [](void* data, wl_output* output) { listener_client(data)->handle_output_done(output); },
    .scale = [](void* data, wl_output* output, std::int32_t factor) { listener_client(data)->handle_output_scale(output, factor); },
    .name = [](void* data, wl_output* output, const char* name) { listener_client(data)->handle_output_name(output, name); },
    .description = [](void*, wl_output*, const char*) {},
};

const xdg_wm_base_listener wm_base_listener{
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

} // namespace

kelv::Bounds WaylandDisplay::bounds() const {
    const float scale = scale_ > 0.0f ? scale_ : 1.0f; // a compositor's preferred scale of 0 must not divide
    return {{static_cast<float>(output_.bounds.x), static_cast<float>(output_.bounds.y)},
            {static_cast<float>(output_.bounds.width) / scale, static_cast<float>(output_.bounds.height) / scale}};
}

std::expected<std::shared_ptr<WaylandClient>, kelv::Error>
WaylandClient::connect(std::shared_ptr<LinuxCommon> common, LoopHandle loop, const kelv::DisplayEnvironment& environment,
                       StartupHandover handover) {
    vorna::base::UniqueFd socket = std::move(handover.wayland_socket);
    // The GPU probe goes to the same compositor by the same path. A handed-over
    // socket has no path; the environment may name another compositor, so none is asked.
    std::optional<std::string> socket_path;
    if (!socket) {
        auto path = wayland_socket_path(environment);
        if (!path) {
            return std::unexpected(path.error());
        }
        auto connected = connect_wayland_socket(*path);
        if (!connected) {
            return std::unexpected(connected.error());
        }
        socket = std::move(*connected);
        socket_path = std::move(*path);
    }
    auto connection = WaylandConnection::from_socket(std::move(socket));
    if (!connection) {
        return std::unexpected(connection.error());
    }

    std::shared_ptr<WaylandClient> client(new WaylandClient());
    client->common_ = std::move(common);
    client->loop_ = std::move(loop);
    client->environment_ = environment;
    client->connection_ = std::move(*connection);
    client->pending_activation_token_ = std::move(handover.activation_token);
    wl_display* display = client->connection_->display();

    // Registry snapshot: what the first round trip announces.
    static const wl_registry_listener registry_listener{
        .global =
            [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
                auto* self = listener_client(data);
                if (!self->startup_done_) {
                    self->snapshot_.push_back({name, interface, version});
                } else {
                    self->handle_registry_global(name, interface, version);
                }
            },
        .global_remove =
            [](void* data, wl_registry*, std::uint32_t name) {
                auto* self = listener_client(data);
                if (self->startup_done_) {
                    self->handle_registry_remove(name);
                }
            },
    };
    client->registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(client->registry_, &registry_listener, client.get());
    if (wl_display_roundtrip(display) < 0) {
        return std::unexpected(
            kelv::Error{"failed to initialize Wayland registry", {errno_text(wl_display_get_error(display))}});
    }

    // Seats and outputs, in announcement order; the first one too old ends the start-up.
    bool has_seat = false;
    for (const auto& entry : client->snapshot_) {
        if (entry.interface == "wl_seat") {
            if (entry.version < seat_global_spec().minimum) {
                return std::unexpected(kelv::Error{
                    "wl_seat below required version: " + std::to_string(entry.version) + " < 5", {}});
            }
            // A later seat replaces an earlier one, which is dropped without a request.
            if (client->seat_ != nullptr) {
                wl_proxy_destroy(as_proxy(client->seat_));
                client->seat_ = nullptr;
            }
            client->bind_seat(entry.name, entry.version);
            has_seat = true;
        } else if (entry.interface == "wl_output") {
            if (entry.version < output_global_spec().minimum) {
                return std::unexpected(kelv::Error{
                    "wl_output below required version: " + std::to_string(entry.version) + " < 2", {}});
            }
            client->bind_output(entry.name, entry.version);
        }
    }

    // Only a hint for choosing a GPU: whatever goes wrong here, the start-up goes on.
    if (socket_path) {
        client->compositor_gpu_ = probe_compositor_gpu(*socket_path);
    }

    auto ping = make_ping();
    if (!ping) {
        return std::unexpected(kelv::Error{"failed to create Wayland frame ping", {ping.error()}});
    }
    if (!has_seat) {
        return std::unexpected(kelv::Error{"Wayland compositor does not provide wl_seat", {}});
    }
    auto globals = bind_wayland_globals(client->registry_, client->snapshot_);
    if (!globals) {
        return std::unexpected(globals.error().context("failed to bind required Wayland globals"));
    }
    client->globals_ = *globals;
    xdg_wm_base_add_listener(reinterpret_cast<xdg_wm_base*>(client->globals_.wm_base), &wm_base_listener, nullptr);
    client->frame_ping_ = ping->first;
    client->startup_done_ = true;
    client->create_data_device();
    // With the compositor's cursor shapes no theme image is ever drawn, so none is loaded.
    if (client->globals_.cursor_shape_manager == nullptr) {
        client->cursor_theme_.emplace(client->globals_.compositor, client->globals_.shm);
    }

    std::weak_ptr<WaylandClient> weak = client;
    auto frame_source = client->loop_.insert_ping(std::move(ping->second), [weak](std::uint64_t counter) {
        return on_frame_ping<WaylandClient>(weak, counter);
    });
    if (!frame_source) {
        return std::unexpected(kelv::Error{"failed to register Wayland frame source", {frame_source.error()}});
    }
    client->event_sources_.push_back(*frame_source);

    // The desktop's look: the initial values that come quickly are applied before the first window opens.
    if (client->common_) client->common_->desktop_look_known = false;
    auto portal_settings = XDPEventSource::create(
        client->loop_,
        [weak](const PortalSettingEvent* event) {
            auto self = weak.lock();
            if (self && event != nullptr) {
                self->handle_desktop_setting(*event);
            }
        },
        initial_settings_wait, [common = std::weak_ptr<LinuxCommon>(client->common_)] {
            if (auto shared = common.lock()) shared->mark_desktop_look_known();
        });
    if (!portal_settings) {
        return std::unexpected(kelv::Error{"failed to register desktop portal source", {portal_settings.error()}});
    }
    client->portal_settings_ = std::move(*portal_settings);

    if (wl_display_roundtrip(display) < 0) {
        log(LogLevel::error, wayland_client_log_target,
            "failed to receive initial Wayland state: " + errno_text(wl_display_get_error(display)));
    }

    auto connection_source =
        client->loop_.insert_fd(wl_display_get_fd(display), EPOLLIN,
                                [weak](std::uint32_t) -> std::expected<PostAction, std::string> {
                                    auto self = weak.lock();
                                    if (!self) {
                                        return PostAction::keep;
                                    }
                                    if (auto processed = self->process_events(); !processed) {
                                        return std::unexpected(processed.error().chain());
                                    }
                                    return PostAction::keep;
                                });
    if (!connection_source) {
        return std::unexpected(
            kelv::Error{"failed to register Wayland connection source", {connection_source.error()}});
    }
    client->event_sources_.push_back(*connection_source);
    // Requests made outside a dispatch (drawing from a task) go out after the task.
    if (client->common_) {
        client->common_->after_task_hook = std::make_shared<std::function<void()>>([weak] {
            if (auto self = weak.lock()) {
                // A task may have changed what a window shows; the framework says so only when asked.
                for (const auto& window : self->windows()) {
                    window->wake_frame();
                }
                self->sync_text_input();
                (void)self->connection_->flush();
            }
        });
    }
    (void)client->connection_->flush();
    return client;
}

WaylandClient::~WaylandClient() {
    for (auto token : event_sources_) {
        loop_.remove(token);
    }
    event_sources_.clear();
    portal_settings_.reset();
    // Handles held elsewhere (the framework, a pending task) keep their window
    // and release its objects when they let go; the connection stays open until then.
    windows_.clear();
    for (auto& [token, surface_id] : activation_tokens_) {
        xdg_activation_token_v1_destroy(token);
    }
    activation_tokens_.clear();
    release_data_device();
    release_seat_devices();
    cursor_theme_.reset();
    if (common_) {
        common_->after_task_hook.reset();
    }
    for (auto& [id, bound] : wl_outputs_) {
        if (bound.version >= 3) {
            wl_output_release(bound.output);
        } else {
            wl_output_destroy(bound.output);
        }
    }
    globals_.destroy_all();
    if (seat_ != nullptr) {
        wl_seat_release(seat_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (connection_) {
        (void)connection_->flush();
    }
}

namespace {
const xdg_activation_token_v1_listener activation_token_listener{&WaylandClient::on_activation_token_done};
} // namespace

void WaylandClient::request_activation(std::uint32_t surface_id, wl_surface* surface, const std::string& app_id) {
    auto* activation = reinterpret_cast<xdg_activation_v1*>(globals_.activation);
    if (activation == nullptr) {
        return;
    }
    auto* token = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_set_app_id(token, app_id.c_str());
    const auto press = last_press();
    const auto pressed = press ? window_by_surface(*press->surface_id) : nullptr;
    if (pressed && seat_ != nullptr) {
        xdg_activation_token_v1_set_serial(token, press->serial, seat_);
        xdg_activation_token_v1_set_surface(token, pressed->surface);
    } else {
        xdg_activation_token_v1_set_surface(token, surface);
    }
    activation_tokens_.emplace(token, surface_id);
    xdg_activation_token_v1_add_listener(token, &activation_token_listener, this);
    xdg_activation_token_v1_commit(token);
    if (connection_) {
        (void)connection_->flush();
    }
}

void WaylandClient::on_activation_token_done(void* data, xdg_activation_token_v1* token, const char* text) {
    auto& client = *listener_client(data);
    const auto found = client.activation_tokens_.find(token);
    if (found != client.activation_tokens_.end()) {
        auto* activation = reinterpret_cast<xdg_activation_v1*>(client.globals_.activation);
        if (auto window = client.window_by_surface(found->second); window && activation != nullptr) {
            xdg_activation_v1_activate(activation, text, window->surface);
        }
        client.activation_tokens_.erase(found);
    }
    xdg_activation_token_v1_destroy(token);
}

void WaylandClient::bind_seat(std::uint32_t name, std::uint32_t version) {
    seat_version_ = bound_version(seat_global_spec(), version);
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry_, name, &wl_seat_interface, seat_version_));
    listen_to_seat();
}

void WaylandClient::bind_output(std::uint32_t name, std::uint32_t version) {
    const auto bound = bound_version(output_global_spec(), version);
    auto* output = static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, bound));
    wl_output_add_listener(output, &output_listener, this);
    const auto id = proxy_id(output);
    in_progress_outputs_[id] = InProgressOutput{};
    output_ids_by_name_[name] = id;
    wl_outputs_[id] = BoundOutput{output, bound};
}

std::expected<void, kelv::Error> WaylandClient::process_events() {
    wl_display* display = connection_->display();
    auto broken = [display] {
        return std::unexpected(
            kelv::Error{"Wayland connection broke", {errno_text(wl_display_get_error(display))}});
    };
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            return broken();
        }
    }
    (void)connection_->flush();
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) {
            return broken();
        }
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) {
        return broken();
    }
    sync_text_input();
    (void)connection_->flush();
    return {};
}

std::expected<std::unique_ptr<kelv::PlatformWindow>, kelv::Error> WaylandClient::open_window(kelv::WindowId handle,
                                                                                              kelv::WindowParams params) {
    // An anchored popup belongs to the window it names. Any other window's
    // parent is the one it names when that is ours, else the window with the keyboard.
    std::shared_ptr<WaylandWindowState> parent;
    if (params.parent) {
        for (const auto& [id, window] : windows_) {
            if (window->handle == *params.parent) {
                parent = window;
            }
        }
    }
    if (!parent && params.kind != kelv::WindowKind::anchored_popup) {
        parent = keyboard_focus();
    }
    WaylandWindowSetup setup{connection_,
                             weak_from_this(),
                             &globals_,
                             frame_ping_,
                             common_ ? std::optional(common_->foreground_executor) : std::nullopt,
                             common_ ? common_->appearance : kelv::WindowAppearance::light,
                             std::exchange(pending_activation_token_, std::nullopt)};
    if (params.kind == kelv::WindowKind::anchored_popup && params.grab && last_press_ && seat_ != nullptr) {
        // The grab quotes the latest key or button press, on the seat in use now.
        setup.popup_grab = PopupGrab{seat_, last_press_->serial};
    }
    if (params.kind == kelv::WindowKind::layer_shell && params.display_id) {
        if (auto bound = wl_outputs_.find(params.display_id->value); bound != wl_outputs_.end()) {
            setup.layer_output = bound->second.output;
        }
    }
    auto window = WaylandWindow::create(handle, params, std::move(setup), std::move(parent));
    if (!window) {
        return std::unexpected(window.error());
    }
    windows_[(*window)->state()->surface_id] = (*window)->state();
    return std::unique_ptr<kelv::PlatformWindow>(std::move(*window));
}

std::vector<std::shared_ptr<kelv::PlatformDisplay>> WaylandClient::displays() const {
    std::vector<std::shared_ptr<kelv::PlatformDisplay>> list;
    for (const auto& [id, output] : outputs_) {
        list.push_back(std::make_shared<WaylandDisplay>(id, output, static_cast<float>(output.scale)));
    }
    return list;
}

// The protocol names no primary output, and the order of outputs_ is only
// the order of their ids.
std::shared_ptr<kelv::PlatformDisplay> WaylandClient::primary_display() const { return nullptr; }

std::optional<std::pair<std::uint32_t, WaylandOutput>> WaylandClient::single_output() const {
    if (outputs_.size() != 1) {
        return std::nullopt;
    }
    return *outputs_.begin();
}

std::optional<kelv::WindowId> WaylandClient::active_window() const {
    if (auto window = keyboard_focus()) {
        return window->handle;
    }
    return std::nullopt;
}

std::shared_ptr<WaylandWindowState> WaylandClient::window_by_surface(std::uint32_t surface_id) const {
    auto found = windows_.find(surface_id);
    return found == windows_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<WaylandWindowState>> WaylandClient::windows() const {
    std::vector<std::shared_ptr<WaylandWindowState>> list;
    for (const auto& [id, window] : windows_) {
        list.push_back(window);
    }
    return list;
}

void WaylandClient::schedule_frame_retry(std::uint32_t surface_id) {
    FrameRetryTimer<WaylandClient, std::uint32_t> timer{weak_from_this(), surface_id};
    auto token = loop_.insert_timer(std::chrono::steady_clock::now() + frame_retry_delay,
                                    [timer](Instant) { return on_frame_retry(timer); });
    if (!token) {
        log(LogLevel::error, wayland_client_log_target, "failed to schedule a frame retry: " + token.error());
    }
}

void WaylandClient::forget_window(std::uint32_t surface_id) {
    windows_.erase(surface_id);
    if (pointer_focus_ == surface_id) {
        pointer_focus_.reset();
    }
    if (keyboard_focus_ == surface_id) {
        keyboard_focus_.reset();
    }
    if (cursor_hidden_window_ == surface_id) {
        cursor_hidden_window_.reset();
    }
}

std::optional<WaylandOutput> WaylandClient::output(std::uint32_t id) const {
    auto found = outputs_.find(id);
    return found == outputs_.end() ? std::nullopt : std::optional(found->second);
}

void WaylandClient::handle_registry_global(std::uint32_t name, std::string_view interface, std::uint32_t version) {
    if (interface == "wl_seat") {
        if (version < seat_global_spec().minimum) {
            log(LogLevel::error, wayland_client_log_target, "ignoring wl_seat below the required version");
            return;
        }
        // Requests that name a seat ask the client for it, so they never use the released one.
        if (pointer_ != nullptr) {
            handle_pointer_leave();
        }
        release_seat_devices();
        release_data_device();
        if (seat_ != nullptr) {
            wl_seat_release(seat_);
        }
        bind_seat(name, version);
        create_data_device();
    } else if (interface == "wl_output") {
        if (version < output_global_spec().minimum) {
            log(LogLevel::error, wayland_client_log_target, "ignoring wl_output below the required version");
            return;
        }
        bind_output(name, version);
    }
}

void WaylandClient::handle_registry_remove(std::uint32_t name) {
    auto found = output_ids_by_name_.find(name);
    if (found == output_ids_by_name_.end()) {
        return;
    }
    const auto id = found->second;
    output_ids_by_name_.erase(found);
    const bool had_record = outputs_.erase(id) > 0;
    in_progress_outputs_.erase(id);
    if (auto bound = wl_outputs_.find(id); bound != wl_outputs_.end()) {
        if (bound->second.version >= 3) {
            wl_output_release(bound->second.output);
        } else {
            wl_output_destroy(bound->second.output);
        }
        wl_outputs_.erase(bound);
    }
    if (had_record) {
        notify_displays_changed();
    }
}

InProgressOutput* WaylandClient::in_progress(wl_output* output) {
    auto found = in_progress_outputs_.find(proxy_id(output));
    return found == in_progress_outputs_.end() ? nullptr : &found->second;
}

void WaylandClient::handle_output_geometry(wl_output* output, std::int32_t x, std::int32_t y, std::int32_t subpixel) {
    if (auto* record = in_progress(output)) {
        apply_output_geometry(*record, x, y, subpixel);
    }
}

void WaylandClient::handle_output_mode(wl_output* output, std::uint32_t flags, std::int32_t width,
                                       std::int32_t height, std::int32_t refresh) {
    if (auto* record = in_progress(output)) {
        apply_output_mode(*record, flags, width, height, refresh);
    }
}

void WaylandClient::handle_output_scale(wl_output* output, std::int32_t factor) {
    if (auto* record = in_progress(output)) {
        record->scale = factor;
    }
}

void WaylandClient::handle_output_name(wl_output* output, const char* name) {
    if (auto* record = in_progress(output)) {
        record->name = std::string(name);
    }
}

void WaylandClient::handle_output_done(wl_output* output) {
    auto* record = in_progress(output);
    if (record == nullptr) {
        return;
    }
    auto finished = finish_output(*record);
    if (!finished) {
        return;
    }
    const auto id = proxy_id(output);
    outputs_[id] = *finished;
    for (const auto& window : windows()) {
        if (auto entered = window->entered_outputs.find(id); entered != window->entered_outputs.end()) {
            entered->second = *finished;
            if (window->current_display && window->current_display->first == id) {
                window->current_display->second = *finished;
            }
        }
    }
    notify_displays_changed();
}

void WaylandClient::notify_displays_changed() {
    if (common_) {
        invoke_stored_callback(common_->on_displays_changed);
    }
}

std::expected<LinuxClient, kelv::Error> connect_wayland_client(const std::shared_ptr<LinuxCommon>& common,
                                                               const LoopHandle& loop,
                                                               const kelv::DisplayEnvironment& environment,
                                                               StartupHandover handover) {
    auto client = WaylandClient::connect(common, loop, environment, std::move(handover));
    if (!client) {
        return std::unexpected(client.error());
    }
    return LinuxClient{ClientKind::wayland, nullptr, std::move(*client)};
}

} // namespace kelv::linux_platform
