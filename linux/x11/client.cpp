#include "linux/x11/client.h"

#include <climits>

#include <sys/epoll.h>
#include <unistd.h>

#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/xinput.h>
#include "linux/x11/xkb_protocol.h"
#include <xkbcommon/xkbcommon-x11.h>

#include <fmt/format.h>

#include "base/utf8.h"
#include "linux/log/log.h"
#include "linux/platform/client_sources.h"
#include "linux/portal/settings.h"
#include "linux/x11/capabilities.h"
#include "linux/x11/event_batch.h"
#include "linux/x11/scale.h"

namespace kelv::linux_platform {
namespace {

// The keymap the server uses, or, when it cannot be read, the library's
// default names; without either there is no keyboard to run with.
std::expected<std::pair<XkbKeymap, XkbState>, kelv::Error> read_server_keymap(xkb_context* context,
                                                                            xcb_connection_t* connection,
                                                                            std::int32_t device) {
    XkbKeymap keymap(xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (keymap) {
        XkbState state(xkb_x11_state_new_from_device(keymap.get(), connection, device));
        if (state) {
            return std::pair{std::move(keymap), std::move(state)};
        }
    }
    log(LogLevel::warn, x11_client_log_target,
        "Failed to read the X server keymap; using the default keyboard layout");
    xkb_context_include_path_append_default(context);
    keymap.reset(xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (keymap) {
        XkbState state(xkb_state_new(keymap.get()));
        if (state) {
            return std::pair{std::move(keymap), std::move(state)};
        }
    }
    return std::unexpected(kelv::Error{"Failed to read the X server keymap", {}});
}

} // namespace

std::expected<std::shared_ptr<X11Client>, kelv::Error> X11Client::connect(std::shared_ptr<LinuxCommon> common,
                                                                          LoopHandle loop,
                                                                          const kelv::DisplayEnvironment& environment,
                                                                          bool allow_shm) {
    if (!environment.display || environment.display->empty()) {
        return std::unexpected(kelv::Error{"DISPLAY is not set", {}});
    }
    const std::string& name = *environment.display;
    if (!vorna::base::is_valid_utf8(name)) {
        return std::unexpected(kelv::Error{"DISPLAY is not valid UTF-8", {}});
    }
    if (name.find('\0') != std::string::npos) {
        return std::unexpected(kelv::Error{"X display name contains a NUL byte",
                                           {fmt::format("nul byte found in provided data at position: {}", name.find('\0'))}});
    }
    int screen = 0;
    xcb_connection_t* raw = xcb_connect(name.c_str(), &screen);
    auto connection = adopt_xcb_connection(raw);
    if (int code = xcb_connection_has_error(raw); code != 0) {
        return std::unexpected(describe_x11_connection_error(code).context(fmt::format("failed to connect to X server {}", name)));
    }
    for (auto* extension : {&xcb_xkb_id, &xcb_randr_id, &xcb_render_id, &xcb_input_id}) {
        xcb_prefetch_extension_data(raw, extension);
    }
    std::shared_ptr<X11Client> client(new X11Client());
    client->common_ = std::move(common);
    client->loop_ = std::move(loop);
    client->environment_ = environment;
    client->environment_.activation_token.reset();
    client->connection_ = connection;
    client->screen_index_ = screen;
    client->allow_shm_ = allow_shm;

    auto xi = x11_reply(raw, xcb_input_xi_query_version(raw, 2, 4), xcb_input_xi_query_version_reply,
                        "XInput version query failed");
    if (!xi) {
        return std::unexpected(xi.error());
    }
    if ((*xi)->major_version < 2) {
        return std::unexpected(kelv::Error{"XInput version >= 2 required.", {}});
    }
    client->gesture_support_ = (*xi)->major_version > 2 || (*xi)->minor_version >= 4;
    log(LogLevel::info, x11_client_log_target,
        fmt::format("XInput version: {}.{}, gesture support: {}", (*xi)->major_version, (*xi)->minor_version,
                    client->gesture_support_));
    if (const auto* input = xcb_get_extension_data(raw, &xcb_input_id)) {
        client->extensions_.xinput_opcode = input->major_opcode;
    }
    if (auto devices = query_pointer_device_states(raw, {})) {
        client->scroll_devices_ = std::move(*devices);
    }

    auto pending = X11Atoms::intern(raw);
    auto atoms = pending ? X11Atoms::collect(std::move(*pending)) : std::unexpected(pending.error());
    if (!atoms) {
        return std::unexpected(atoms.error().context("Failed to get XCB atoms"));
    }
    client->atoms_ = *atoms;

    const xcb_screen_t* first_screen = screen_at(raw, 0);
    const bool compositor = first_screen != nullptr && detect_compositor(raw, first_screen->root, 0);
    const bool frame_extents = first_screen != nullptr &&
                               gtk_frame_extents_supported(raw, atoms->_NET_SUPPORTED, atoms->_GTK_FRAME_EXTENTS,
                                                           first_screen->root);
    client->client_decorations_possible_ = compositor && frame_extents;
    log(LogLevel::info, x11_client_log_target,
        fmt::format("x11: compositor present: {}, gtk_frame_extents_supported: {}", compositor, frame_extents));

    auto xkb = x11_reply(raw, xcb_xkb_use_extension(raw, 1, 0), xcb_xkb_use_extension_reply, "XKB UseExtension failed");
    if (!xkb) {
        return std::unexpected(xkb.error());
    }
    if (!(*xkb)->supported) {
        return std::unexpected(kelv::Error{"X server does not support XKB", {}});
    }
    if (const auto* extension = xcb_get_extension_data(raw, &xcb_xkb_id)) {
        client->extensions_.xkb_first_event = extension->first_event;
    }
    constexpr std::uint16_t xkb_events =
        XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    auto selected = check_x11_request(
        raw, xcb_xkb_select_events_checked(raw, XCB_XKB_ID_USE_CORE_KBD, xkb_events, 0, xkb_events, 0xff, 0xff, nullptr),
        "XKB SelectEvents failed");
    if (!selected) {
        return std::unexpected(selected.error());
    }
    auto context = create_xkb_context();
    if (!context) {
        return std::unexpected(context.error());
    }
    client->xkb_context_ = std::move(*context);
    client->keyboard_device_ = xkb_x11_get_core_keyboard_device_id(raw);
    auto keymap = read_server_keymap(client->xkb_context_.get(), raw, client->keyboard_device_);
    if (!keymap) {
        return std::unexpected(keymap.error());
    }
    client->xkb_state_ = std::move(keymap->second);
    client->compose_ = PendingComposeState::start();
    client->layout_name_ = xkb_layout_name(client->xkb_state_.get());

    client->resources_ = xcb_xrm_database_from_resource_manager(raw, const_cast<xcb_screen_t*>(screen_at(raw, screen)));
    if (client->resources_ == nullptr) {
        // A server without resources has an empty database.
        client->resources_ = xcb_xrm_database_from_string("");
    }
    if (client->resources_ == nullptr) {
        return std::unexpected(kelv::Error{"Failed to create resource database", {"xcb-xrm could not allocate it"}});
    }
    client->scale_factor_ = x11_scale_factor(raw, client->resources_, screen);
    auto clipboard = X11Clipboard::create(name);
    if (!clipboard) {
        return std::unexpected(kelv::Error{"Failed to initialize clipboard", {clipboard.error().text()}});
    }
    client->clipboard_ = std::move(*clipboard);
    client->cursors_ = std::make_unique<X11Cursors>(raw, const_cast<xcb_screen_t*>(screen_at(raw, screen)));
    client->xim_handler_ = std::make_unique<XimHandler>();
    client->xim_client_ = XimClient::connect(raw, screen, *client->xim_handler_);
    if (!client->xim_client_) {
        client->xim_handler_.reset();
    }

    if (auto registered = client->register_event_sources(); !registered) {
        return std::unexpected(registered.error());
    }
    (void)x11_flush(raw);
    return client;
}

X11Client::~X11Client() {
    // Teardown: the loop forgets this client's sources and timers, then its windows go.
    for (auto token : event_sources_) {
        loop_.remove(token);
    }
    for (auto& [id, entry] : windows_) {
        if (entry.refresh_timer) {
            loop_.remove(*entry.refresh_timer);
        }
    }
    // The windows themselves belong to the framework, which drops them in its own time.
    windows_.clear();
    if (common_) {
        common_->after_task_hook.reset();
    }
    if (resources_ != nullptr) {
        xcb_xrm_database_free(resources_);
    }
    if (connection_) {
        (void)x11_flush(connection_.get());
    }
}

std::expected<void, kelv::Error> X11Client::register_event_sources() {
    std::weak_ptr<X11Client> weak = weak_from_this();
    auto token = loop_.insert_fd(xcb_get_file_descriptor(connection_.get()), EPOLLIN,
                                 [weak](std::uint32_t) -> std::expected<PostAction, std::string> {
                                     auto client = weak.lock();
                                     if (!client) {
                                         return PostAction::keep;
                                     }
                                     if (auto processed = client->process_events(); !processed) {
                                         return std::unexpected(processed.error().chain());
                                     }
                                     return PostAction::keep;
                                 });
    if (!token) {
        return std::unexpected(kelv::Error{fmt::format("Failed to initialize X11 event source: {}", token.error()), {}});
    }
    event_sources_.push_back(*token);
    common_->desktop_look_known = false;
    auto portal_settings = XDPEventSource::create(
        loop_, [weak](const PortalSettingEvent* event) { handle_portal_setting(weak, event); },
        initial_settings_wait, [common = std::weak_ptr<LinuxCommon>(common_)] {
            if (auto shared = common.lock()) shared->mark_desktop_look_known();
        });
    if (!portal_settings) {
        return std::unexpected(
            kelv::Error{fmt::format("Failed to initialize portal settings source: {}", portal_settings.error()), {}});
    }
    portal_settings_ = std::move(*portal_settings);
    // Waiting for a reply reads the socket too; events queued that way wake no source.
    common_->after_task_hook = std::make_shared<std::function<void()>>([weak] {
        if (auto client = weak.lock()) {
            if (auto processed = client->process_events(); !processed) {
                log(LogLevel::error, x11_client_log_target, processed.error().chain());
            }
        }
    });
    return {};
}

bool X11Client::has_open_windows() const { return !windows_.empty(); }

DialogParent X11Client::dialog_parent() const {
    std::optional<WindowIdentifier> parent;
    if (keyboard_focus_ && windows_.contains(*keyboard_focus_)) {
        parent = X11WindowIdentifier{*keyboard_focus_};
    }
    return DialogParent::ready(std::move(parent));
}

std::shared_ptr<X11WindowState> X11Client::window(xcb_window_t id) const {
    auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.window.lock();
}

std::expected<std::unique_ptr<kelv::PlatformWindow>, kelv::Error> X11Client::open_window(kelv::WindowId handle,
                                                                                          kelv::WindowParams params) {
    std::shared_ptr<X11WindowState> parent;
    if (params.parent) {
        for (const auto& [id, entry] : windows_) {
            auto candidate = entry.window.lock();
            if (candidate && candidate->handle == *params.parent) {
                parent = candidate;
            }
        }
    }
    if (!parent && keyboard_focus_) {
        parent = window(*keyboard_focus_);
    }
    const xcb_window_t id = xcb_generate_id(connection_.get());
    if (id == static_cast<xcb_window_t>(-1)) {
        return std::unexpected(describe_x11_connection_error(xcb_connection_has_error(connection_.get()))
                                   .context("X11: Failed to generate window ID"));
    }
    X11WindowSetup setup{.client = weak_from_this(),
                         .connection = connection_,
                         .atoms = atoms_,
                         .screen_index = screen_index_,
                         .scale_factor = scale_factor_,
                         .client_decorations_possible = client_decorations_possible_,
                         .pinch_gestures = gesture_support_,
                         .appearance = common_->appearance,
                         .allow_shm = allow_shm_,
                         .foreground = common_->foreground_executor};
    auto created = X11Window::create(handle, params, setup, id, std::move(parent));
    if (!created) {
        return std::unexpected(created.error());
    }
    const std::uint32_t xdnd_version = 5;
    auto aware = check_x11_request(connection_.get(),
                                   xcb_change_property_checked(connection_.get(), XCB_PROP_MODE_REPLACE, id,
                                                               atoms_.XdndAware, XCB_ATOM_ATOM, 32, 1, &xdnd_version),
                                   "Failed to set XdndAware property");
    if (!aware) {
        log(LogLevel::error, x11_client_log_target, aware.error().chain());
    }
    (void)x11_flush(connection_.get());
    windows_[id] = X11WindowEntry{.window = (*created)->state()};
    return std::unique_ptr<kelv::PlatformWindow>(std::move(*created));
}

void X11Client::forget_window(xcb_window_t id) {
    auto found = windows_.find(id);
    if (found != windows_.end()) {
        if (found->second.refresh_timer) {
            loop_.remove(*found->second.refresh_timer);
        }
        windows_.erase(found);
    }
    if (keyboard_focus_ == id) {
        keyboard_focus_.reset();
    }
    if (mouse_focus_ == id) {
        mouse_focus_.reset();
    }
    cursor_styles_.erase(id);
    if (cursor_hidden_window_ == id) {
        cursor_hidden_window_.reset();
    }
}

std::expected<std::shared_ptr<X11Display>, kelv::Error> X11Display::make(xcb_connection_t* connection,
                                                                           std::size_t screen_index,
                                                                           float scale_factor) {
    const xcb_screen_t* screen =
        screen_index <= static_cast<std::size_t>(INT_MAX) ? screen_at(connection, static_cast<int>(screen_index)) : nullptr;
    if (screen == nullptr) {
        return std::unexpected(kelv::Error{fmt::format("No screen found with index {}", screen_index), {}});
    }
    return std::make_shared<X11Display>(screen_index,
                                        kelv::Bounds{{0, 0},
                                                     {static_cast<float>(screen->width_in_pixels) / scale_factor,
                                                      static_cast<float>(screen->height_in_pixels) / scale_factor}});
}

std::vector<std::shared_ptr<kelv::PlatformDisplay>> X11Client::displays() const {
    std::vector<std::shared_ptr<kelv::PlatformDisplay>> all;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection_.get()));
    for (int index = 0; index < screens; ++index) {
        if (auto display = X11Display::make(connection_.get(), static_cast<std::size_t>(index), scale_factor_)) {
            all.push_back(std::move(*display));
        }
    }
    return all;
}

std::shared_ptr<kelv::PlatformDisplay> X11Client::primary_display() const {
    if (screen_index_ < 0) {
        log(LogLevel::error, x11_client_log_target, fmt::format("No screen found with index {}", screen_index_));
        return nullptr;
    }
    auto display = X11Display::make(connection_.get(), static_cast<std::size_t>(screen_index_), scale_factor_);
    if (!display) {
        log(LogLevel::error, x11_client_log_target, display.error().chain());
        return nullptr;
    }
    return std::move(*display);
}

std::optional<kelv::WindowId> X11Client::active_window() const {
    if (!keyboard_focus_) {
        return std::nullopt;
    }
    auto focused = window(*keyboard_focus_);
    return focused ? std::optional(focused->handle) : std::nullopt;
}

std::optional<std::vector<kelv::WindowId>> X11Client::window_stack() const {
    const xcb_screen_t* screen = screen_at(connection_.get(), screen_index_);
    if (screen == nullptr) {
        return std::nullopt;
    }
    auto reply = x11_reply(connection_.get(),
                           xcb_get_property(connection_.get(), 0, screen->root, atoms_._NET_CLIENT_LIST_STACKING,
                                            XCB_ATOM_WINDOW, 0, 0xffffffff / 4),
                           xcb_get_property_reply, "");
    if (!reply || (*reply)->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply->get())) / 4;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply->get()));
    std::vector<kelv::WindowId> stack;
    for (std::size_t i = count; i > 0; --i) {
        if (auto ours = window(ids[i - 1])) {
            stack.push_back(ours->handle);
        }
    }
    return stack;
}

namespace {

// What other programs get of an item: its texts joined, or without any
// text, its paths one a line.
std::string clipboard_text(const kelv::ClipboardItem& item) {
    std::string texts;
    std::string paths;
    bool has_text = false;
    for (const auto& entry : item.entries) {
        if (const auto* text = std::get_if<kelv::ClipboardString>(&entry)) {
            texts += text->text;
            has_text = true;
        } else if (const auto* external = std::get_if<kelv::ExternalPaths>(&entry)) {
            for (const auto& path : external->paths) {
                paths += paths.empty() ? "" : "\n";
                paths += path.native();
            }
        }
    }
    return has_text ? texts : paths;
}

} // namespace

std::optional<kelv::ClipboardItem> X11Client::read_from_clipboard() {
    if (auto owner = clipboard_->is_owner(SelectionKind::clipboard); owner && *owner) {
        return last_clipboard_item_;
    }
    auto item = clipboard_->read_item(SelectionKind::clipboard);
    if (!item) {
        log(LogLevel::error, x11_client_log_target,
            "X11: Failed to read from clipboard (clipboard): " + item.error().text());
        return std::nullopt;
    }
    return std::move(*item);
}

void X11Client::write_to_clipboard(kelv::ClipboardItem item) {
    if (auto written = clipboard_->write_text(clipboard_text(item), SelectionKind::clipboard); !written) {
        log(LogLevel::error, x11_client_log_target,
            "X11: Failed to write to clipboard (clipboard): " + written.error().text());
    }
    last_clipboard_item_ = std::move(item);
}

std::optional<std::vector<std::string>> X11Client::clipboard_types() const { return clipboard_->offered_types(); }

void X11Client::on_clipboard_changed(std::function<void()> changed) {
    clipboard_->on_offered_types_changed(std::move(changed));
}

std::optional<kelv::ClipboardItem> X11Client::read_from_primary() {
    auto item = clipboard_->read_item(SelectionKind::primary);
    if (!item) {
        log(LogLevel::error, x11_client_log_target,
            "X11: Failed to read from clipboard (primary): " + item.error().text());
        return std::nullopt;
    }
    return std::move(*item);
}

void X11Client::write_to_primary(kelv::ClipboardItem item) {
    if (auto written = clipboard_->write_text(clipboard_text(item), SelectionKind::primary); !written) {
        log(LogLevel::error, x11_client_log_target,
            "X11 Failed to write to clipboard (primary): " + written.error().text());
    }
}

std::expected<void, kelv::Error> X11Client::process_events() {
    // Handling may drop the last outside reference to the client.
    auto self = shared_from_this();
    xcb_connection_t* c = connection_.get();
    while (true) {
        EventBatch batch(extensions_.xkb_first_event);
        while (XcbEvent event{xcb_poll_for_event(c)}) {
            batch.add(std::move(event));
        }
        if (int code = xcb_connection_has_error(c); code != 0) {
            return std::unexpected(describe_x11_connection_error(code));
        }
        auto events = batch.take_events();
        auto exposed = batch.take_exposed();
        if (events.empty() && exposed.empty()) {
            return {};
        }
        for (const auto& event : events) {
            if (xim_client_ && xim_handler_) {
                input_method_step(*event);
            } else {
                handle_event(*event);
            }
        }
        for (xcb_window_t id : exposed) {
            auto found = windows_.find(id);
            if (found == windows_.end() || !found->second.mapped) {
                continue;
            }
            if (auto shown = found->second.window.lock()) {
                shown->repaint();
                shown->refresh({.require_presentation = true});
            }
        }
    }
}

void X11Client::set_visibility(xcb_window_t id, std::optional<bool> mapped, std::optional<std::uint8_t> visibility) {
    if (auto found = windows_.find(id); found != windows_.end()) {
        if (mapped) {
            found->second.mapped = *mapped;
        }
        if (visibility) {
            found->second.visibility = *visibility;
        }
    }
    update_window_visibility(id);
}

void X11Client::update_window_visibility(xcb_window_t id) {
    auto found = windows_.find(id);
    if (found == windows_.end()) {
        return;
    }
    auto& entry = found->second;
    const bool visible = entry.mapped && entry.visibility != XCB_VISIBILITY_FULLY_OBSCURED;
    if (visible) {
        resume_refresh(id);
    } else if (entry.refresh_timer) {
        loop_.remove(*entry.refresh_timer);
        entry.refresh_timer.reset();
    }
    if (auto shown = entry.window.lock()) {
        shown->set_occluded(!visible);
    }
}

void X11Client::refresh_timer_ended(xcb_window_t id) {
    if (auto found = windows_.find(id); found != windows_.end()) found->second.refresh_timer.reset();
}

void X11Client::resume_refresh(xcb_window_t id) {
    auto found = windows_.find(id);
    if (found == windows_.end()) {
        return;
    }
    auto& entry = found->second;
    const bool visible = entry.mapped && entry.visibility != XCB_VISIBILITY_FULLY_OBSCURED;
    if (visible && !entry.refresh_timer) {
        if (!entry.refresh_interval) {
            entry.refresh_interval = measure_refresh_interval(connection_.get(), id);
        }
        if (entry.refresh_interval) {
            WindowRefreshTimer<X11Client> timer{weak_from_this(), id, *entry.refresh_interval};
            auto token = loop_.insert_timer(std::chrono::steady_clock::now(), [timer](Instant deadline) {
                return on_window_refresh_tick(timer, deadline);
            });
            if (!token) {
                stop_program("Failed to initialize window refresh timer");
            }
            entry.refresh_timer = *token;
        }
    }
}

std::expected<LinuxClient, kelv::Error> connect_display_client(const std::shared_ptr<LinuxCommon>& common,
                                                               const LoopHandle& loop,
                                                               const kelv::DisplayEnvironment& environment,
                                                               StartupHandover handover) {
    // The X11 client takes neither the activation token nor an inherited compositor socket.
    handover = {};
    auto client = X11Client::connect(common, loop, environment);
    if (!client) {
        return std::unexpected(client.error());
    }
    return LinuxClient{ClientKind::x11, nullptr, std::move(*client)};
}

} // namespace kelv::linux_platform
