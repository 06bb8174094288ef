#include "linux/wayland/window.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include "linux/log/log.h"
#include "linux/platform/client_sources.h"
#include "linux/platform/stored_callback.h"
#include "linux/wayland/blur.h"
#include "linux/wayland/client.h"
#include "linux/wayland/protocols/blur-client.h"
#include "linux/wayland/protocols/ext-background-effect-v1-client.h"
#include "linux/wayland/protocols/fractional-scale-v1-client.h"
#include "linux/wayland/protocols/viewporter-client.h"
#include "linux/wayland/protocols/wlr-layer-shell-unstable-v1-client.h"
#include "linux/wayland/protocols/xdg-activation-v1-client.h"
#include "linux/wayland/protocols/xdg-decoration-unstable-v1-client.h"
#include "linux/wayland/protocols/xdg-dialog-v1-client.h"
#include "linux/wayland/protocols/xdg-shell-client.h"
#include "linux/wayland/protocols/xdg-system-bell-v1-client.h"
#include "linux/x11/accessibility_dump.h"

namespace kelv::linux_platform {
namespace {

constexpr std::uint32_t decoration_mode_client = 1;
constexpr std::uint32_t decoration_mode_server = 2;

std::shared_ptr<WaylandWindowState> state_of(void* data) {
    return static_cast<WaylandWindowState*>(data)->shared_from_this();
}

const xdg_surface_listener shell_surface_listener{
    .configure = [](void* data, xdg_surface*, std::uint32_t serial) { state_of(data)->handle_configure(serial); },
};

const xdg_toplevel_listener toplevel_listener{
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
            state_of(data)->pending_configure = pending_from_toplevel(
                width, height, {static_cast<const std::uint8_t*>(states->data), states->size});
        },
    .close =
        [](void* data, xdg_toplevel*) {
            auto state = state_of(data);
            if (state->should_close()) {
                state->handle_close();
            }
        },
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities =
        [](void* data, xdg_toplevel*, wl_array* capabilities) {
            kelv::WindowControls controls{false, false, false, false};
            const auto* values = static_cast<const std::uint8_t*>(capabilities->data);
            for (std::size_t at = 0; at + 4 <= capabilities->size; at += 4) {
                std::uint32_t value = 0;
                std::memcpy(&value, values + at, sizeof value);
                switch (value) {
                case XDG_TOPLEVEL_WM_CAPABILITIES_WINDOW_MENU: controls.window_menu = true; break;
                case XDG_TOPLEVEL_WM_CAPABILITIES_MAXIMIZE: controls.maximize = true; break;
                case XDG_TOPLEVEL_WM_CAPABILITIES_FULLSCREEN: controls.fullscreen = true; break;
                case XDG_TOPLEVEL_WM_CAPABILITIES_MINIMIZE: controls.minimize = true; break;
                default: break;
                }
            }
            state_of(data)->pending_controls = controls;
        },
};

// A popup's and a layer surface's configure carry only a size; the states stay off.
PendingConfigure pending_size(bool has_size, std::int32_t width, std::int32_t height) {
    PendingConfigure pending;
    if (has_size) {
        pending.size = kelv::Size{static_cast<float>(width), static_cast<float>(height)};
    }
    return pending;
}

const xdg_popup_listener popup_listener{
    .configure =
        [](void* data, xdg_popup*, std::int32_t, std::int32_t, std::int32_t width, std::int32_t height) {
            state_of(data)->pending_configure = pending_size(width > 0 && height > 0, width, height);
        },
    .popup_done = [](void* data, xdg_popup*) { state_of(data)->handle_close(); },
    .repositioned = [](void*, xdg_popup*, std::uint32_t) {},
};

const zwlr_layer_surface_v1_listener layer_surface_listener{
    .configure =
        [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
            auto state = state_of(data);
            state->pending_configure = pending_size(width != 0 && height != 0, static_cast<std::int32_t>(width),
                                                    static_cast<std::int32_t>(height));
            state->handle_configure(serial);
        },
    .closed = [](void* data, zwlr_layer_surface_v1*) { state_of(data)->handle_close(); },
};

// The edge set as the warning prints it: "Anchor(TOP | LEFT)".
std::string anchor_debug_form(std::uint8_t bits) {
    static constexpr std::pair<std::uint8_t, const char*> names[] = {
        {kelv::layer_anchor_top, "TOP"}, {kelv::layer_anchor_bottom, "BOTTOM"},
        {kelv::layer_anchor_left, "LEFT"}, {kelv::layer_anchor_right, "RIGHT"}};
    std::string text;
    for (const auto& [bit, name] : names) {
        if ((bits & bit) != 0) {
            text += text.empty() ? name : std::string(" | ") + name;
        }
    }
    return "Anchor(" + (text.empty() ? std::string("0x0") : text) + ")";
}

// Sends a layer surface's exclusive edge when it is one of the surface's anchor
// edges; answers whether it went out.
bool send_exclusive_edge(WaylandWindowState& state, std::uint8_t edge) {
    if (!std::has_single_bit(edge) || (edge & state.layer_anchor) == 0) {
        log(LogLevel::warn, wayland_window_log_target,
            "ignoring exclusive edge " + anchor_debug_form(edge) + ": must be a single edge of the surface anchor " +
                anchor_debug_form(state.layer_anchor));
        return false;
    }
    // Older compositors lack the request; sending it would end the connection.
    if (zwlr_layer_surface_v1_get_version(state.layer_surface) < ZWLR_LAYER_SURFACE_V1_SET_EXCLUSIVE_EDGE_SINCE_VERSION) {
        return false;
    }
    zwlr_layer_surface_v1_set_exclusive_edge(state.layer_surface, edge);
    return true;
}

void acknowledge(WaylandWindowState& state, std::uint32_t serial) {
    if (state.role == SurfaceRole::layer) {
        zwlr_layer_surface_v1_ack_configure(state.layer_surface, serial);
    } else {
        xdg_surface_ack_configure(state.shell_surface, serial);
    }
}

// Tells the compositor which part of a surface of `size` is the window proper
// (a layer surface has no such notion: it is told its size).
void send_geometry(WaylandWindowState& state, kelv::Size size) {
    const auto geometry = geometry_request(size, state.tiling, state.effective_inset());
    if (state.role == SurfaceRole::layer) {
        zwlr_layer_surface_v1_set_size(state.layer_surface, static_cast<std::uint32_t>(geometry.width),
                                       static_cast<std::uint32_t>(geometry.height));
    } else {
        xdg_surface_set_window_geometry(state.shell_surface, geometry.x, geometry.y, geometry.width, geometry.height);
    }
}

const wl_surface_listener surface_listener{
    .enter =
        [](void* data, wl_surface*, wl_output* output) {
            auto state = state_of(data);
            if (auto client = state->client.lock()) {
                const auto id = proxy_id(output);
                if (auto found = client->output(id)) {
                    client.reset();
                    state->enter_output(id, *found);
                }
            }
        },
    .leave =
        [](void* data, wl_surface*, wl_output* output) {
            state_of(data)->leave_output(proxy_id(output));
        },
};

const wl_callback_listener frame_callback_listener{
    .done = [](void* data, wl_callback*, std::uint32_t) { state_of(data)->frame_done(); },
};

const zxdg_toplevel_decoration_v1_listener decoration_listener{
    .configure = [](void* data, zxdg_toplevel_decoration_v1*,
                    std::uint32_t mode) { state_of(data)->set_decoration_mode(mode); },
};

const wp_fractional_scale_v1_listener fractional_scale_listener{
    .preferred_scale =
        [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
            auto state = state_of(data);
            state->apply_size_and_scale(std::nullopt, static_cast<float>(scale) / 120.0f);
            state->request_redraw();
        },
};

void flush(const WaylandWindowState& state) {
    if (state.connection) {
        (void)state.connection->flush();
    }
}

} // namespace

bool WaylandWindowState::blocked_by_modal_child() const {
    return std::ranges::any_of(children, [](const auto& child) { return child.second; });
}

float WaylandWindowState::effective_inset() const {
    return decorations == DecorationMode::client ? client_inset.value_or(0.0f) : 0.0f;
}

kelv::Bounds WaylandWindowState::geometry() const { return window_geometry(bounds.size, tiling, effective_inset()); }

void WaylandWindowState::handle_configure(std::uint32_t serial) {
    if (released) {
        return;
    }
    auto self = shared_from_this();
    if (auto taken = std::exchange(pending_controls, std::nullopt)) {
        controls = *taken;
        invoke_and_restore_callback(callbacks.appearance);
    }
    if (auto pending = std::exchange(pending_configure, std::nullopt)) {
        ConfigureState configure{bounds.size, windowed, tiling,    effective_inset(),
                                 fullscreen,  maximized, suspended, resize_throttle};
        const auto outcome = take_configure(configure, *pending);
        windowed = configure.windowed;
        tiling = configure.tiling;
        fullscreen = configure.fullscreen;
        maximized = configure.maximized;
        suspended = configure.suspended;
        resize_throttle = configure.resize_throttle;

        if (outcome.suspended_changed) {
            invoke_and_restore_callback(callbacks.occlusion, suspended);
            invoke_and_restore_callback(callbacks.window_state);
        }
        if (outcome.new_size && !outcome.acknowledged_early) {
            apply_size_and_scale(outcome.new_size, std::nullopt);
        }
        if (outcome.fullscreen_changed) {
            invoke_and_restore_callback(callbacks.resize, bounds.size, scale_factor);
        } else if (!outcome.acknowledged_early && outcome.maximized_changed && !outcome.size_changed) {
            invoke_and_restore_callback(callbacks.window_state);
        }
        if (outcome.acknowledged_early) {
            acknowledge(*this, serial);
            flush(*this);
            return;
        }
    }
    if (released) {
        return; // a callback dropped the window
    }
    acknowledge(*this, serial);
    send_geometry(*this, bounds.size);
    update_surface_effects(*this);
    if (frame_state_value == FrameState::fresh) {
        frame(false);
    } else {
        request_redraw();
    }
    flush(*this);
}

void WaylandWindowState::apply_size_and_scale(std::optional<kelv::Size> size, std::optional<float> scale) {
    if ((!size || *size == bounds.size) && (!scale || *scale == scale_factor)) {
        return;
    }
    auto self = shared_from_this();
    if (size) {
        bounds.size = *size;
    }
    if (scale) {
        scale_factor = *scale;
    }
    invoke_and_restore_callback(callbacks.resize, bounds.size, scale_factor);
    if (released) {
        return;
    }
    if (viewport != nullptr) {
        wp_viewport_set_destination(viewport, std::max(1, truncate_to_i32(bounds.size.width)),
                                    std::max(1, truncate_to_i32(bounds.size.height)));
    } else {
        // Without a viewport the compositor knows only whole scales.
        wl_surface_set_buffer_scale(surface, std::max(1, round_to_i32(scale_factor)));
    }
    update_surface_effects(*this);
}

void WaylandWindowState::request_redraw() {
    needs_redraw = true;
    wake_frame();
}

void WaylandWindowState::wake_frame() {
    if (frame_state_value == FrameState::idle) {
        frame_state_value = FrameState::waiting_ping;
        if (frame_ping) {
            frame_ping->ping();
        }
    } else if (frame_state_value == FrameState::running) {
        frame_state_value = FrameState::redraw_asked;
    }
}

void WaylandWindowState::frame(bool forced) {
    (void)forced; // kelv's frame options carry no such flag
    if (released) {
        return;
    }
    auto self = shared_from_this();
    frame_state_value = FrameState::running;
    resize_throttle = false;
    kelv::FrameRequestOptions options{.require_presentation = present_state >= 2, .force_render = needs_redraw};
    if (!callbacks.request_frame) {
        frame_state_value = FrameState::idle;
        return;
    }
    invoke_and_restore_callback(callbacks.request_frame, options);
    if (released) {
        return;
    }
    const auto state = frame_state_value;
    if (state == FrameState::waiting_callback) {
        flush(*this);
        return;
    }
    auto retry = [&] {
        frame_state_value = FrameState::retry_scheduled;
        if (auto owner = client.lock()) {
            owner->schedule_frame_retry(surface_id);
        }
    };
    if (present_state >= 2) {
        if (state == FrameState::not_presented && present_state == 3) {
            if (frame_callback == nullptr) {
                frame_callback = wl_surface_frame(surface);
                wl_callback_add_listener(frame_callback, &frame_callback_listener, this);
            }
            wl_surface_commit(surface);
            frame_state_value = FrameState::waiting_callback;
            flush(*this);
        } else {
            retry();
        }
    } else if (state != FrameState::redraw_asked && !needs_redraw) {
        frame_state_value = FrameState::idle;
    } else {
        retry();
    }
}

void WaylandWindowState::draw(const kelv::FrameBuffer& frame) {
    if (released || !buffers) {
        return;
    }
    needs_redraw = false;
    if (frame_callback == nullptr) {
        // Asked before the commit that presents, so the callback belongs to this frame.
        frame_callback = wl_surface_frame(surface);
        wl_callback_add_listener(frame_callback, &frame_callback_listener, this);
    }
    bool presented = false;
    if (auto attached = buffers->attach(surface, frame); !attached) {
        log(LogLevel::error, wayland_window_log_target, attached.error().chain());
        needs_redraw = true; // the next frame redraws everything
    } else {
        presented = *attached;
    }
    if (presented) {
        wl_surface_commit(surface);
        present_state = 1;
        frame_state_value = FrameState::waiting_callback;
    } else {
        present_state = (present_state == 1 || present_state == 3) ? 3 : 2;
        frame_state_value = FrameState::not_presented;
    }
    flush(*this);
}

void WaylandWindowState::frame_done() {
    if (frame_callback != nullptr) {
        wl_callback_destroy(frame_callback);
        frame_callback = nullptr;
    }
    if (frame_state_value == FrameState::waiting_callback) {
        frame(false);
    }
}

bool WaylandWindowState::should_close() {
    auto self = shared_from_this();
    if (!callbacks.should_close) {
        return true;
    }
    bool result = true;
    auto taken = std::move(callbacks.should_close);
    callbacks.should_close = nullptr;
    result = taken();
    if (!callbacks.should_close) {
        callbacks.should_close = std::move(taken);
    }
    return result;
}

void WaylandWindowState::handle_close() {
    auto self = shared_from_this();
    std::vector<std::uint32_t> child_ids;
    for (const auto& [id, modal] : children) {
        child_ids.push_back(id);
    }
    if (auto owner = client.lock()) {
        for (auto id : child_ids) {
            if (auto child = owner->window_by_surface(id)) {
                child->handle_close();
            }
        }
    }
    // Consumed: close runs at most once per window.
    if (auto close = std::exchange(callbacks.close, nullptr)) {
        close();
    }
}

void WaylandWindowState::handle_input(kelv::InputEvent event) {
    if (blocked_by_modal_child()) {
        return;
    }
    auto self = shared_from_this();
    bool handled = false;
    if (callbacks.input) {
        auto taken = std::move(callbacks.input);
        callbacks.input = nullptr;
        handled = !taken(event).propagate;
        if (!callbacks.input) {
            callbacks.input = std::move(taken);
        }
    }
    // The framework only marks itself for drawing; an idle window must ask it.
    wake_frame();
    if (handled) {
        return;
    }
    if (const auto* key = std::get_if<kelv::KeyDownEvent>(&event)) {
        const auto& m = key->keystroke.modifiers;
        if (key->keystroke.key_char && !m.control && !m.alt && !m.platform && !m.function && input_handler) {
            auto handler = std::move(input_handler);
            handler->replace_text_in_range(std::nullopt, *key->keystroke.key_char);
            input_handler = std::move(handler);
        }
    }
}

void WaylandWindowState::handle_ime(const ImeInput& input) {
    if (blocked_by_modal_child() || !input_handler) {
        return;
    }
    // Taken out while it runs: the handler may reach the window again.
    auto handler = std::move(input_handler);
    switch (input.kind) {
    case ImeInput::Kind::insert_text: handler->replace_text_in_range(std::nullopt, input.text); break;
    case ImeInput::Kind::set_marked_text:
        handler->replace_and_mark_text_in_range(std::nullopt, input.text, std::nullopt);
        break;
    case ImeInput::Kind::unmark_text: handler->unmark_text(); break;
    case ImeInput::Kind::delete_marked_text:
        if (auto marked = handler->marked_text_range()) {
            handler->replace_text_in_range(*marked, "");
        }
        break;
    }
    if (!input_handler) {
        input_handler = std::move(handler);
    }
    wake_frame();
}

void WaylandWindowState::set_focused(bool focused) {
    active = focused;
    invoke_and_restore_callback(callbacks.active_status, focused);
    wake_frame();
}

void WaylandWindowState::set_hovered(bool value) {
    invoke_and_restore_callback(callbacks.hover, value);
    wake_frame();
}

void WaylandWindowState::enter_output(std::uint32_t id, const WaylandOutput& output) {
    entered_outputs[id] = output;
    follow_entered_outputs();
}

void WaylandWindowState::leave_output(std::uint32_t id) {
    if (entered_outputs.erase(id) == 0) {
        return;
    }
    follow_entered_outputs();
}

void WaylandWindowState::follow_entered_outputs() {
    auto self = shared_from_this();
    const auto before = current_display ? std::optional(current_display->first) : std::nullopt;
    const auto scale = primary_output_scale(current_display, entered_outputs);
    const auto after = current_display ? std::optional(current_display->first) : std::nullopt;
    // Without fractional scaling the surface follows its largest output's whole scale.
    if (fractional_scale == nullptr) {
        apply_size_and_scale(std::nullopt, static_cast<float>(scale));
    }
    if (before != after) {
        invoke_and_restore_callback(callbacks.display_change);
    }
    if (!released) {
        request_redraw();
    }
}

void WaylandWindowState::set_decoration_mode(std::uint32_t mode) {
    if (mode != decoration_mode_client && mode != decoration_mode_server) {
        log(LogLevel::warn, wayland_window_log_target, "Unknown decoration mode: " + std::to_string(mode));
        return;
    }
    decorations = mode == decoration_mode_client ? DecorationMode::client : DecorationMode::server;
    invoke_and_restore_callback(callbacks.appearance);
    update_surface_effects(*this);
    request_redraw();
}

void WaylandWindowState::release_objects() {
    if (released) {
        return;
    }
    released = true;
    frame_state_value = FrameState::idle;
    buffers.reset();
    if (kde_blur != nullptr) {
        org_kde_kwin_blur_release(kde_blur);
        kde_blur = nullptr;
    }
    if (background_effect != nullptr) {
        ext_background_effect_surface_v1_destroy(background_effect);
        background_effect = nullptr;
    }
    if (frame_callback != nullptr) {
        wl_callback_destroy(frame_callback);
    }
    if (decoration != nullptr) {
        zxdg_toplevel_decoration_v1_destroy(decoration);
    }
    if (dialog != nullptr) {
        xdg_dialog_v1_destroy(dialog);
    }
    if (toplevel != nullptr) {
        xdg_toplevel_destroy(toplevel);
    }
    if (layer_surface != nullptr) {
        zwlr_layer_surface_v1_destroy(layer_surface);
    }
    if (popup != nullptr) {
        xdg_popup_destroy(popup);
    }
    if (shell_surface != nullptr) {
        xdg_surface_destroy(shell_surface);
    }
    if (viewport != nullptr) {
        wp_viewport_destroy(viewport);
    }
    if (fractional_scale != nullptr) {
        // No request: the object only goes away on our side with the surface.
        wl_proxy_destroy(as_proxy(fractional_scale));
    }
    if (surface != nullptr) {
        wl_surface_destroy(surface);
    }
    frame_callback = nullptr;
    decoration = nullptr;
    dialog = nullptr;
    toplevel = nullptr;
    layer_surface = nullptr;
    popup = nullptr;
    shell_surface = nullptr;
    viewport = nullptr;
    fractional_scale = nullptr;
    surface = nullptr;
    flush(*this);
}

namespace {

// The xdg_popup over the parent's role, placed against the parent's window geometry.
void create_popup_role(WaylandWindowState& state, const WaylandGlobals& globals, const kelv::WindowParams& params,
                       WaylandWindowState& parent, const std::optional<PopupGrab>& grab) {
    const auto placement = params.popup_placement.value_or(kelv::PopupPlacement{});
    auto* wm_base = reinterpret_cast<xdg_wm_base*>(globals.wm_base);
    auto* positioner = build_popup_positioner(
        wm_base, popup_positioner_values(placement, parent.geometry(), params.bounds.size.width,
                                         params.bounds.size.height));
    state.shell_surface = xdg_wm_base_get_xdg_surface(wm_base, state.surface);
    xdg_surface_add_listener(state.shell_surface, &shell_surface_listener, &state);
    if (parent.role == SurfaceRole::layer) {
        state.popup = xdg_surface_get_popup(state.shell_surface, nullptr, positioner);
        zwlr_layer_surface_v1_get_popup(parent.layer_surface, state.popup);
    } else {
        state.popup = xdg_surface_get_popup(state.shell_surface, parent.shell_surface, positioner);
    }
    xdg_popup_add_listener(state.popup, &popup_listener, &state);
    xdg_positioner_destroy(positioner);
    if (grab && grab->seat != nullptr) {
        xdg_popup_grab(state.popup, grab->seat, grab->serial);
    }
    parent.children[state.surface_id] = false;
    state.role = SurfaceRole::popup;
    state.placement = placement;
    state.reposition_token = 0;
}

void create_layer_role(WaylandWindowState& state, const WaylandGlobals& globals, const kelv::WindowParams& params,
                       wl_output* output) {
    const auto options = params.layer_shell.value_or(kelv::LayerShellOptions{});
    state.layer_surface = zwlr_layer_shell_v1_get_layer_surface(
        reinterpret_cast<zwlr_layer_shell_v1*>(globals.layer_shell), state.surface, output, options.layer,
        options.namespace_name.c_str());
    zwlr_layer_surface_v1_add_listener(state.layer_surface, &layer_surface_listener, &state);
    zwlr_layer_surface_v1_set_size(state.layer_surface, truncate_to_u32(params.bounds.size.width),
                                   truncate_to_u32(params.bounds.size.height));
    state.layer_anchor = options.anchor & 0x0f;
    zwlr_layer_surface_v1_set_anchor(state.layer_surface, state.layer_anchor);
    zwlr_layer_surface_v1_set_keyboard_interactivity(state.layer_surface, options.keyboard_interactivity);
    if (options.margin) {
        const auto& [top, right, bottom, left] = *options.margin;
        zwlr_layer_surface_v1_set_margin(state.layer_surface, truncate_to_i32(top), truncate_to_i32(right),
                                         truncate_to_i32(bottom), truncate_to_i32(left));
    }
    if (options.exclusive_zone) {
        zwlr_layer_surface_v1_set_exclusive_zone(state.layer_surface, truncate_to_i32(*options.exclusive_zone));
    }
    if (options.exclusive_edge) {
        (void)send_exclusive_edge(state, *options.exclusive_edge);
    }
    state.role = SurfaceRole::layer;
}

void create_toplevel_role(WaylandWindowState& state, const WaylandGlobals& globals, const kelv::WindowParams& params,
                          WaylandWindowState* parent) {
    state.shell_surface =
        xdg_wm_base_get_xdg_surface(reinterpret_cast<xdg_wm_base*>(globals.wm_base), state.surface);
    xdg_surface_add_listener(state.shell_surface, &shell_surface_listener, &state);
    state.toplevel = xdg_surface_get_toplevel(state.shell_surface);
    xdg_toplevel_add_listener(state.toplevel, &toplevel_listener, &state);
    if (params.kind == kelv::WindowKind::floating || params.kind == kelv::WindowKind::dialog) {
        xdg_toplevel_set_parent(state.toplevel, parent != nullptr ? parent->toplevel : nullptr);
    }
    if (params.kind == kelv::WindowKind::dialog) {
        if (globals.dialog_manager != nullptr) {
            state.dialog = xdg_wm_dialog_v1_get_xdg_dialog(
                reinterpret_cast<xdg_wm_dialog_v1*>(globals.dialog_manager), state.toplevel);
            xdg_dialog_v1_set_modal(state.dialog);
        }
        if (parent != nullptr) {
            parent->children[state.surface_id] = true;
        }
    }
    if (params.min_size) {
        xdg_toplevel_set_min_size(state.toplevel, truncate_to_i32(params.min_size->width),
                                  truncate_to_i32(params.min_size->height));
    }
    if (globals.decoration_manager != nullptr) {
        state.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(
            reinterpret_cast<zxdg_decoration_manager_v1*>(globals.decoration_manager), state.toplevel);
        zxdg_toplevel_decoration_v1_add_listener(state.decoration, &decoration_listener, &state);
    }
    state.role = SurfaceRole::toplevel;
}

} // namespace

std::expected<std::unique_ptr<WaylandWindow>, kelv::Error>
WaylandWindow::create(kelv::WindowId handle, const kelv::WindowParams& params, WaylandWindowSetup setup,
                      std::shared_ptr<WaylandWindowState> parent) {
    const WaylandGlobals& globals = *setup.globals;
    // Refused before anything is sent.
    if (params.kind == kelv::WindowKind::anchored_popup && !parent) {
        return std::unexpected(kelv::Error{"popup parent window not found", {}});
    }
    if (params.kind == kelv::WindowKind::layer_shell && globals.layer_shell == nullptr) {
        return std::unexpected(kelv::Error{"Compositor doesn't support zwlr_layer_shell_v1", {}});
    }

    auto state = std::make_shared<WaylandWindowState>();
    state->connection = setup.connection;
    state->client = setup.client;
    state->foreground = setup.foreground;
    state->handle = handle;
    state->kind = params.kind;
    state->frame_ping = setup.frame_ping;
    state->compositor = globals.compositor;
    state->wm_base = globals.wm_base;
    state->activation = globals.activation;
    state->background_effect_manager = globals.background_effect_manager;
    state->kde_blur_manager = globals.kde_blur_manager;
    state->bounds = params.bounds;
    state->windowed = params.bounds.size;
    state->appearance = setup.appearance;
    state->app_id = params.app_id;
    state->title = params.title.value_or("");
    state->parent = parent;
    void* data = state.get();

    state->surface = static_cast<wl_surface*>(static_cast<void*>(
        wl_compositor_create_surface(reinterpret_cast<wl_compositor*>(globals.compositor))));
    state->surface_id = proxy_id(state->surface);
    wl_surface_add_listener(state->surface, &surface_listener, data);

    switch (params.kind) {
    case kelv::WindowKind::anchored_popup: create_popup_role(*state, globals, params, *parent, setup.popup_grab); break;
    case kelv::WindowKind::layer_shell: create_layer_role(*state, globals, params, setup.layer_output); break;
    default: create_toplevel_role(*state, globals, params, parent.get()); break;
    }
    if (globals.fractional_scale_manager != nullptr) {
        state->fractional_scale = wp_fractional_scale_manager_v1_get_fractional_scale(
            reinterpret_cast<wp_fractional_scale_manager_v1*>(globals.fractional_scale_manager), state->surface);
        wp_fractional_scale_v1_add_listener(state->fractional_scale, &fractional_scale_listener, data);
    }
    if (globals.viewporter != nullptr) {
        state->viewport =
            wp_viewporter_get_viewport(reinterpret_cast<wp_viewporter*>(globals.viewporter), state->surface);
    }
    state->buffers.emplace(reinterpret_cast<wl_shm*>(globals.shm));

    if (state->toplevel != nullptr) {
        if (params.title) {
            xdg_toplevel_set_title(state->toplevel, params.title->c_str());
        }
        if (params.app_id) {
            xdg_toplevel_set_app_id(state->toplevel, params.app_id->c_str());
        }
        xdg_toplevel_set_max_size(state->toplevel, largest_buffer_side, largest_buffer_side);
    }
    if (setup.activation_token && globals.activation != nullptr) {
        xdg_activation_v1_activate(reinterpret_cast<xdg_activation_v1*>(globals.activation),
                                   setup.activation_token->c_str(), state->surface);
    }
    wl_surface_commit(state->surface);
    flush(*state);
    return std::unique_ptr<WaylandWindow>(new WaylandWindow(std::move(state)));
}

WaylandWindow::~WaylandWindow() {
    auto& state = *state_;
    state.frame_state_value = FrameState::idle;
    if (auto parent = state.parent.lock()) {
        parent->children.erase(state.surface_id);
    }
    state.release_objects();
    // After the client's teardown the entry is gone already; the window has
    // released its own objects above and there is nothing more to do.
    if (auto client = state.client.lock()) {
        client->forget_window(state.surface_id);
    }
    // The framework has let go of this window; its own callbacks are not called any more.
    state.callbacks = {};
}

kelv::Modifiers WaylandWindow::modifiers() const {
    auto owner = state_->client.lock();
    return owner ? owner->keyboard().modifiers : kelv::Modifiers{};
}

bool WaylandWindow::capslock() const {
    auto owner = state_->client.lock();
    return owner && owner->keyboard().capslock;
}

kelv::Point WaylandWindow::mouse_position() const {
    // Only the window under the pointer knows where it is; the others answer (0, 0).
    auto owner = state_->client.lock();
    return owner && owner->pointer_focus() == state_ ? owner->pointer_position() : kelv::Point{};
}

kelv::WindowBounds WaylandWindow::window_bounds() const {
    const auto& s = *state_;
    if (s.fullscreen) {
        return {kelv::WindowBounds::State::fullscreen, {{}, s.windowed}};
    }
    if (s.maximized) {
        return {kelv::WindowBounds::State::maximized, {{}, s.windowed}};
    }
    return {kelv::WindowBounds::State::windowed, s.bounds};
}

kelv::WindowBounds WaylandWindow::inner_window_bounds() const {
    auto outer = window_bounds();
    if (outer.state == kelv::WindowBounds::State::windowed) {
        // The inset the window draws around itself (shadow and resize border), on every side.
        const float inset = state_->effective_inset();
        outer.bounds = {{outer.bounds.origin.x + inset, outer.bounds.origin.y + inset},
                        {outer.bounds.size.width - 2 * inset, outer.bounds.size.height - 2 * inset}};
    }
    return outer;
}

void WaylandWindow::resize(kelv::Size size) {
    auto& s = *state_;
    if (s.released) {
        return;
    }
    if (s.role == SurfaceRole::popup) {
        // A popup is re-placed by the compositor, whose configure brings the new size.
        if (s.frame_state_value == FrameState::fresh || xdg_popup_get_version(s.popup) < XDG_POPUP_REPOSITION_SINCE_VERSION) {
            return;
        }
        const auto parent = s.parent.lock();
        auto* positioner = build_popup_positioner(
            reinterpret_cast<xdg_wm_base*>(s.wm_base),
            popup_positioner_values(s.placement.value_or(kelv::PopupPlacement{}),
                                    parent ? parent->geometry() : kelv::Bounds{}, size.width, size.height));
        xdg_popup_reposition(s.popup, positioner, s.reposition_token++);
        xdg_positioner_destroy(positioner);
        flush(s);
        return;
    }
    send_geometry(s, size);
    s.apply_size_and_scale(size, std::nullopt);
    s.request_redraw();
    flush(s);
}

// Requests that name the seat take the client's current one: a seat the
// compositor announced again replaces the released one.
std::optional<std::pair<wl_seat*, std::uint32_t>> WaylandWindow::press_on_current_seat() const {
    auto client = state_->client.lock();
    if (!client || client->seat() == nullptr || state_->toplevel == nullptr) {
        return std::nullopt;
    }
    return std::pair{client->seat(), client->latest_serial(SerialKind::pointer_press)};
}

void WaylandWindow::show_window_menu(kelv::Point position) {
    if (auto press = press_on_current_seat()) {
        xdg_toplevel_show_window_menu(state_->toplevel, press->first, press->second, truncate_to_i32(position.x),
                                      truncate_to_i32(position.y));
        flush(*state_);
    }
}

void WaylandWindow::start_window_move() {
    if (auto press = press_on_current_seat()) {
        xdg_toplevel_move(state_->toplevel, press->first, press->second);
        flush(*state_);
    }
}

void WaylandWindow::start_window_resize(kelv::ResizeEdge edge) {
    // kelv's edges in order: top, top-right, right, bottom-right, bottom, bottom-left, left, top-left.
    static constexpr std::uint32_t edges[] = {
        XDG_TOPLEVEL_RESIZE_EDGE_TOP,    XDG_TOPLEVEL_RESIZE_EDGE_TOP_RIGHT,   XDG_TOPLEVEL_RESIZE_EDGE_RIGHT,
        XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT, XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM, XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_LEFT,
        XDG_TOPLEVEL_RESIZE_EDGE_LEFT,   XDG_TOPLEVEL_RESIZE_EDGE_TOP_LEFT};
    if (auto press = press_on_current_seat()) {
        xdg_toplevel_resize(state_->toplevel, press->first, press->second, edges[static_cast<std::size_t>(edge)]);
        flush(*state_);
    }
}

std::shared_ptr<kelv::PlatformDisplay> WaylandWindow::display() const {
    const auto& s = *state_;
    auto output = s.current_display;
    if (!output) {
        // Before the surface entered an output, a single output is the only one it can be on.
        if (auto client = s.client.lock()) {
            output = client->single_output();
        }
    }
    if (!output) {
        return nullptr;
    }
    return std::make_shared<WaylandDisplay>(output->first, output->second, s.scale_factor);
}

void WaylandWindow::activate() {
    if (!state_->app_id) {
        return;
    }
    if (auto client = state_->client.lock()) {
        client->request_activation(state_->surface_id, state_->surface, *state_->app_id);
    }
}

void WaylandWindow::set_title(std::string_view title) {
    state_->title = std::string(title);
    if (state_->toplevel != nullptr) {
        xdg_toplevel_set_title(state_->toplevel, state_->title.c_str());
        flush(*state_);
    }
}

void WaylandWindow::set_app_id(std::string_view app_id) {
    state_->app_id = std::string(app_id);
    if (state_->toplevel != nullptr) {
        xdg_toplevel_set_app_id(state_->toplevel, state_->app_id->c_str());
        flush(*state_);
    }
}

void WaylandWindow::set_background_appearance(kelv::WindowBackgroundAppearance appearance) {
    if (state_->background == appearance) {
        return;
    }
    state_->background = appearance;
    update_surface_effects(*state_);
    state_->request_redraw();
}

void WaylandWindow::minimize() {
    if (state_->toplevel != nullptr) {
        xdg_toplevel_set_minimized(state_->toplevel);
        flush(*state_);
    }
}

void WaylandWindow::zoom() {
    if (state_->toplevel != nullptr) {
        state_->maximized ? xdg_toplevel_unset_maximized(state_->toplevel)
                          : xdg_toplevel_set_maximized(state_->toplevel);
        flush(*state_);
    }
}

void WaylandWindow::toggle_fullscreen() {
    if (state_->toplevel != nullptr) {
        state_->fullscreen ? xdg_toplevel_unset_fullscreen(state_->toplevel)
                           : xdg_toplevel_set_fullscreen(state_->toplevel, nullptr);
        flush(*state_);
    }
}

void WaylandWindow::request_decorations(kelv::DecorationsRequest request) {
    auto& s = *state_;
    const bool server = request == kelv::DecorationsRequest::server;
    if (s.decoration != nullptr) {
        zxdg_toplevel_decoration_v1_set_mode(s.decoration, server ? decoration_mode_server : decoration_mode_client);
        s.decorations = server ? DecorationMode::server : DecorationMode::client;
    } else {
        if (server) {
            log(LogLevel::info, wayland_window_log_target,
                "Server-side decorations requested, but the Wayland server does not support them. Falling back to "
                "client-side decorations.");
        }
        s.decorations = DecorationMode::client;
    }
    update_surface_effects(s);
    s.request_redraw();
    flush(s);
}

kelv::WindowDecorations WaylandWindow::window_decorations() const {
    if (state_->decorations == DecorationMode::server) {
        return {kelv::WindowDecorations::Kind::server, {}};
    }
    return {kelv::WindowDecorations::Kind::client, state_->tiling};
}

void WaylandWindow::set_client_inset(float inset) {
    if (state_->client_inset != inset) {
        state_->client_inset = inset;
        update_surface_effects(*state_);
        state_->request_redraw();
    }
}

void WaylandWindow::set_corner_radii(kelv::Corners<float> radii) {
    const std::array<float, 4> corners{radii.top_left, radii.top_right, radii.bottom_right, radii.bottom_left};
    if (state_->corner_radii != corners) {
        state_->corner_radii = corners;
        update_surface_effects(*state_);
        state_->request_redraw();
    }
}

void WaylandWindow::set_exclusive_zone(float zone) {
    if (state_->layer_surface != nullptr) {
        zwlr_layer_surface_v1_set_exclusive_zone(state_->layer_surface, truncate_to_i32(zone));
        wl_surface_commit(state_->surface);
        flush(*state_);
    }
}

void WaylandWindow::set_exclusive_edge(std::uint8_t edge) {
    if (state_->layer_surface != nullptr && send_exclusive_edge(*state_, edge)) {
        wl_surface_commit(state_->surface);
        flush(*state_);
    }
}

void WaylandWindow::set_input_region(std::optional<std::vector<kelv::Bounds>> rectangles) {
    auto& s = *state_;
    if (s.released) {
        return;
    }
    if (!rectangles) {
        wl_surface_set_input_region(s.surface, nullptr);
    } else {
        // An empty region, not none: no input anywhere.
        auto* region = wl_compositor_create_region(reinterpret_cast<wl_compositor*>(s.compositor));
        for (const auto& rect : *rectangles) {
            wl_region_add(region, truncate_to_i32(rect.origin.x), truncate_to_i32(rect.origin.y),
                          truncate_to_i32(rect.size.width), truncate_to_i32(rect.size.height));
        }
        wl_surface_set_input_region(s.surface, region);
        wl_region_destroy(region);
    }
    wl_surface_commit(s.surface);
    flush(s);
}

void WaylandWindow::play_bell() {
    if (auto client = state_->client.lock()) {
        if (auto* bell = client->globals().system_bell) {
            // Only an ordinary window names its surface with the bell.
            xdg_system_bell_v1_ring(reinterpret_cast<xdg_system_bell_v1*>(bell),
                                    state_->toplevel != nullptr ? state_->surface : nullptr);
            flush(*state_);
        }
    }
}

void WaylandWindow::update_ime_position(kelv::Bounds caret) {
    if (auto client = state_->client.lock()) {
        client->update_text_input_caret(*state_, caret);
    }
}

bool WaylandWindow::wants_text_extents() const {
    return accessibility_dump_folder() != nullptr;
}

void WaylandWindow::update_accessibility_tree(kelv::AccessibilityTreeUpdate update) {
    if (const char* folder = accessibility_dump_folder()) {
        if (auto written = write_accessibility_dump(folder, state_->handle, update); !written) {
            log(LogLevel::error, wayland_window_log_target, written.error().chain());
        }
    }
}

} // namespace kelv::linux_platform
