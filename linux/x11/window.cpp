#include "linux/x11/window.h"

#include <unistd.h>

#include <xcb/sync.h>
#include <xcb/xinput.h>

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "linux/log/log.h"
#include "linux/platform/platform.h"
#include "linux/x11/accessibility_dump.h"
#include "linux/x11/client.h"

namespace kelv::linux_platform {
namespace {

// WM_CLASS holds the instance and the class name, each ending in NUL.
std::string wm_class_value(std::string_view app_id) {
    std::string value(app_id);
    value += '\0';
    value += app_id;
    value += '\0';
    return value;
}

struct VisualChoice {
    xcb_visualid_t visual = 0;
    std::uint8_t depth = 0;
    bool transparent = false;
};

// A visual with 8-bit red, green and blue masks at a depth above 24 shows
// kelv's alpha; otherwise the screen's root visual is used.
VisualChoice choose_visual(const xcb_screen_t& screen) {
    std::optional<VisualChoice> opaque;
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            const auto& v = *visuals.data;
            log(LogLevel::debug, x11_window_log_target,
                fmt::format("Visual id: {}, class: {}, depth: {}, bits_per_value: {}, masks: 0x{:x} 0x{:x} 0x{:x}",
                            v.visual_id, v._class, depths.data->depth, v.bits_per_rgb_value, v.red_mask, v.green_mask,
                            v.blue_mask));
            if (v.red_mask != 0xff0000 || v.green_mask != 0xff00 || v.blue_mask != 0xff) {
                continue;
            }
            if (depths.data->depth == 24) {
                if (!opaque) {
                    opaque = VisualChoice{v.visual_id, 24, false};
                }
            } else if (depths.data->depth == 32) {
                return {v.visual_id, 32, true};
            }
        }
    }
    log(LogLevel::warn, x11_window_log_target, "Unable to find a transparent visual");
    return {screen.root_visual, screen.root_depth, false};
}

std::expected<void, kelv::Error> change_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                                 xcb_atom_t type, std::uint8_t format, std::uint32_t count,
                                                 const void* data, std::string_view failure) {
    return check_x11_request(
        c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data), failure);
}

// The ICCCM size hints record: flags, then 17 values; only the minimum and maximum sizes are set.
std::array<std::uint32_t, 18> size_hints(std::optional<kelv::Size> min_size, std::uint32_t max_side) {
    std::array<std::uint32_t, 18> hints{};
    constexpr std::uint32_t program_min_size = 1u << 4;
    constexpr std::uint32_t program_max_size = 1u << 5;
    hints[0] = program_max_size;
    if (min_size) {
        hints[0] |= program_min_size;
        hints[5] = static_cast<std::uint32_t>(saturate_to_i32(min_size->width));
        hints[6] = static_cast<std::uint32_t>(saturate_to_i32(min_size->height));
    }
    hints[7] = max_side;
    hints[8] = max_side;
    return hints;
}

} // namespace

std::expected<std::unique_ptr<X11Window>, kelv::Error>
X11Window::create(kelv::WindowId handle, const kelv::WindowParams& params, const X11WindowSetup& setup, xcb_window_t id,
                  std::shared_ptr<X11WindowState> parent) {
    if (params.kind == kelv::WindowKind::anchored_popup) {
        return std::unexpected(kelv::Error{"PopupNotSupportedError", {}});
    }
    xcb_connection_t* c = setup.connection.get();
    const int screen_index = params.display_id ? static_cast<int>(params.display_id->value) : setup.screen_index;
    const xcb_screen_t* screen = screen_at(c, screen_index);
    if (screen == nullptr) {
        return std::unexpected(kelv::Error{fmt::format("No screen found with index {}", screen_index), {}});
    }
    const VisualChoice visual = choose_visual(*screen);
    xcb_colormap_t colormap = screen->default_colormap;
    xcb_colormap_t own_colormap = 0;
    if (visual.visual != screen->root_visual) {
        own_colormap = xcb_generate_id(c);
        log(LogLevel::info, x11_window_log_target, fmt::format("Creating colormap {}", own_colormap));
        auto made = check_x11_request(
            c, xcb_create_colormap_checked(c, XCB_COLORMAP_ALLOC_NONE, own_colormap, screen->root, visual.visual),
            fmt::format("X11 CreateColormap failed. id: {}", own_colormap));
        if (!made) {
            return std::unexpected(made.error());
        }
        colormap = own_colormap;
    }
    log(LogLevel::info, x11_window_log_target,
        fmt::format("Using visual {}, colormap {}, depth {}", visual.visual, colormap, visual.depth));

    const float scale = setup.scale_factor;
    std::int32_t x = device_pixels(params.bounds.origin.x, scale);
    std::int32_t y = device_pixels(params.bounds.origin.y, scale);
    std::int32_t width = device_pixels(params.bounds.size.width, scale);
    std::int32_t height = device_pixels(params.bounds.size.height, scale);
    if (width <= 0 || height <= 0) {
        log(LogLevel::warn, x11_window_log_target,
            fmt::format("Window bounds contain a zero value. height={}, width={}. Falling back to defaults.", height,
                        width));
        width = 800;
        height = 600;
    }
    constexpr std::uint32_t event_mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                         XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                                         XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE |
                                         XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Values in the order of their mask bits.
    const std::uint32_t values[] = {screen->black_pixel, params.kind == kelv::WindowKind::popup ? 1u : 0u, event_mask,
                                    colormap};
    auto created = check_x11_request(
        c,
        xcb_create_window_checked(c, visual.depth, id, screen->root, static_cast<std::int16_t>(x + 2),
                                  static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                                  static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual.visual,
                                  XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                                  values),
        fmt::format("X11 CreateWindow failed. depth: {}, x_window: {}, visual_set.root: {}, bounds.origin.x.0: {}, "
                    "bounds.origin.y.0: {}, bounds.size.width.0: {}, bounds.size.height.0: {}",
                    visual.depth, id, screen->root, x + 2, y, width, height));
    if (!created) {
        if (own_colormap != 0) {
            xcb_free_colormap(c, own_colormap);
        }
        return std::unexpected(created.error());
    }

    auto state = std::make_shared<X11WindowState>();
    state->client = setup.client;
    state->connection = setup.connection;
    state->atoms = setup.atoms;
    state->handle = handle;
    state->x_window = id;
    state->x_root_window = screen->root;
    state->visual_id = visual.visual;
    state->depth = visual.depth;
    state->own_colormap = own_colormap;
    state->scale_factor = scale;
    state->client_decorations_possible = setup.client_decorations_possible;
    state->appearance = setup.appearance;
    state->title = params.title.value_or(std::string());
    state->foreground = setup.foreground;

    const X11Atoms& atoms = setup.atoms;
    auto set_up = [&]() -> std::expected<void, kelv::Error> {
        const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
        if (auto done = change_property(c, id, atoms._NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1, &pid,
                                        "X11 ChangeProperty for _NET_WM_PID failed.");
            !done) {
            return done;
        }
        auto geometry = x11_reply(c, xcb_get_geometry(c, id), xcb_get_geometry_reply, "X11 GetGeometry failed.");
        if (!geometry) {
            return std::unexpected(geometry.error());
        }
        if ((*geometry)->x == 0 && (*geometry)->y == 0) {
            x += 2;
            const std::uint32_t position[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
            if (auto moved = check_x11_request(
                    c, xcb_configure_window_checked(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position),
                    fmt::format("X11 ConfigureWindow failed. x: {}, y: {}", x, y));
                !moved) {
                return moved;
            }
        }
        if (params.title) {
            const auto& title = *params.title;
            if (auto done = change_property(c, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                            static_cast<std::uint32_t>(title.size()), title.data(),
                                            "X11 ChangeProperty8 on WM_NAME failed.");
                !done) {
                return done;
            }
            if (auto done = change_property(c, id, atoms._NET_WM_NAME, atoms.UTF8_STRING, 8,
                                            static_cast<std::uint32_t>(title.size()), title.data(),
                                            "X11 ChangeProperty8 on _NET_WM_NAME failed.");
                !done) {
                return done;
            }
        }
        if (params.app_id) {
            const std::string value = wm_class_value(*params.app_id);
            if (auto done = change_property(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                            static_cast<std::uint32_t>(value.size()), value.data(),
                                            "X11 ChangeProperty8 for WM_CLASS failed.");
                !done) {
                return done;
            }
        }
        if (params.kind == kelv::WindowKind::popup) {
            if (auto done = change_property(c, id, atoms._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1,
                                            &atoms._NET_WM_WINDOW_TYPE_NOTIFICATION,
                                            "X11 ChangeProperty32 setting window type for pop-up failed.");
                !done) {
                return done;
            }
        }
        const bool has_owner = params.kind == kelv::WindowKind::floating || params.kind == kelv::WindowKind::dialog;
        if (has_owner && parent) {
            if (auto done = change_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent->x_window,
                                            "X11 ChangeProperty32 setting WM_TRANSIENT_FOR for floating window failed.");
                !done) {
                return done;
            }
        }
        if (params.kind == kelv::WindowKind::dialog && parent) {
            parent->children.insert(id);
            state->parent = parent;
        }
        if (params.kind == kelv::WindowKind::dialog) {
            if (auto done = change_property(c, id, atoms._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1,
                                            &atoms._NET_WM_WINDOW_TYPE_DIALOG,
                                            "X11 ChangeProperty32 setting window type for dialog window failed.");
                !done) {
                return done;
            }
            if (auto done = change_property(c, id, atoms._NET_WM_STATE, XCB_ATOM_ATOM, 32, 1, &atoms._NET_WM_STATE_MODAL,
                                            "X11 ChangeProperty32 setting modal state for dialog window failed.");
                !done) {
                return done;
            }
        }
        const xcb_atom_t protocols[] = {atoms.WM_DELETE_WINDOW, atoms._NET_WM_SYNC_REQUEST};
        if (auto done = change_property(c, id, atoms.WM_PROTOCOLS, XCB_ATOM_ATOM, 32, 2, protocols,
                                        "X11 ChangeProperty32 setting protocols failed.");
            !done) {
            return done;
        }
        auto sync = x11_reply(c, xcb_sync_initialize(c, 3, 1), xcb_sync_initialize_reply,
                              "X11 sync protocol initialize failed.");
        if (!sync) {
            return std::unexpected(sync.error());
        }
        state->sync_counter = xcb_generate_id(c);
        if (auto done = check_x11_request(c, xcb_sync_create_counter_checked(c, state->sync_counter, {0, 0}),
                                          "X11 sync CreateCounter failed.");
            !done) {
            state->sync_counter = 0;
            return done;
        }
        if (auto done = change_property(c, id, atoms._NET_WM_SYNC_REQUEST_COUNTER, XCB_ATOM_CARDINAL, 32, 1,
                                        &state->sync_counter,
                                        "X11 ChangeProperty32 setting sync request counter failed.");
            !done) {
            return done;
        }
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } pointer_mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                       XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE |
                           XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_ENTER |
                           XCB_INPUT_XI_EVENT_MASK_LEAVE |
                           (setup.pinch_gestures ? 0x38000000u : 0u)};
        if (auto done = check_x11_request(c, xcb_input_xi_select_events_checked(c, id, 1, &pointer_mask.head),
                                          "X11 XiSelectEvents failed.");
            !done) {
            return done;
        }
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } device_mask{{XCB_INPUT_DEVICE_ALL, 1},
                      XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED | XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
        if (auto done = check_x11_request(c, xcb_input_xi_select_events_checked(c, id, 1, &device_mask.head),
                                          "X11 XiSelectEvents for device changes failed.");
            !done) {
            return done;
        }
        auto presenter = ShmPresenter::create(setup.connection, id, visual.depth, setup.allow_shm);
        if (!presenter) {
            return std::unexpected(presenter.error());
        }
        state->presenter.emplace(std::move(*presenter));
        const auto hints = size_hints(params.min_size, largest_frame_side);
        if (auto done = change_property(c, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                                        static_cast<std::uint32_t>(hints.size()), hints.data(),
                                        fmt::format(".X11 change of WM_SIZE_HINTS failed. max_size: {}", largest_frame_side));
            !done) {
            return done;
        }
        if (params.icon && params.icon->width > 0 && params.icon->height > 0 &&
            params.icon->pixels.size() >= static_cast<std::size_t>(params.icon->width) * params.icon->height * 4) {
            const auto& icon = *params.icon;
            std::vector<std::uint32_t> data{icon.width, icon.height};
            for (std::size_t i = 0; i < static_cast<std::size_t>(icon.width) * icon.height; ++i) {
                const std::uint8_t* p = &icon.pixels[i * 4];
                data.push_back(static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                               static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
            }
            if (auto done = change_property(c, id, atoms._NET_WM_ICON, XCB_ATOM_CARDINAL, 32,
                                            static_cast<std::uint32_t>(data.size()), data.data(),
                                            "X11 ChangeProperty32 setting the window icon failed.");
                !done) {
                return done;
            }
        }
        return x11_flush(c);
    };
    if (auto done = set_up(); !done) {
        if (state->parent) {
            state->parent->children.erase(id);
        }
        state->presenter.reset();
        auto destroyed = check_x11_request(c, xcb_destroy_window_checked(c, id), "");
        if (own_colormap != 0) {
            xcb_free_colormap(c, own_colormap);
        }
        if (!destroyed) {
            return std::unexpected(kelv::Error{"X11 DestroyWindow failed while cleaning it up after setup failure.",
                                               {destroyed.error().causes}});
        }
        (void)x11_flush(c);
        return std::unexpected(done.error());
    }
    state->bounds = {{static_cast<float>(x) / scale, static_cast<float>(y) / scale},
                     {static_cast<float>(width) / scale, static_cast<float>(height) / scale}};
    std::unique_ptr<X11Window> window(new X11Window(state));
    if (auto read = state->reload_wm_state(); !read) {
        return std::unexpected(read.error());
    }
    return window;
}

X11Window::~X11Window() { state_->destroy(); }

void X11WindowState::destroy() {
    if (destroyed) {
        return;
    }
    destroyed = true;
    if (parent) {
        parent->children.erase(x_window);
        parent.reset();
    }
    if (auto owner = client.lock()) {
        owner->forget_window(x_window);
    }
    presenter.reset();
    xcb_connection_t* c = connection.get();
    if (sync_counter != 0) {
        xcb_sync_destroy_counter(c, sync_counter);
    }
    auto gone = check_x11_request(c, xcb_destroy_window_checked(c, x_window), "X11 DestroyWindow failure.");
    if (!gone && xcb_connection_has_error(c) == 0) {
        log(LogLevel::error, x11_window_log_target, gone.error().chain());
    }
    if (own_colormap != 0) {
        xcb_free_colormap(c, own_colormap);
    }
    (void)x11_flush(c);
    callbacks = {};
    if (!children.empty() && foreground) {
        foreground->post([weak_client = client, dialogs = children] {
            auto owner = weak_client.lock();
            for (xcb_window_t id : dialogs) {
                if (auto dialog = owner ? owner->window(id) : nullptr) {
                    dialog->close_with_children();
                }
            }
        });
    }
}

void X11WindowState::handle_input(kelv::InputEvent event) {
    if (blocked_by_modal_child() || destroyed) {
        return;
    }
    // Keep the state alive: the framework may drop the window from its callback.
    auto self = shared_from_this();
    auto typed = std::get_if<kelv::KeyDownEvent>(&event);
    std::optional<std::string> text;
    if (typed != nullptr && typed->keystroke.key_char) {
        const auto& m = typed->keystroke.modifiers;
        if (!m.control && !m.alt && !m.platform && !m.function) {
            text = typed->keystroke.key_char;
        }
    }
    bool propagate = true;
    auto callback = std::move(callbacks.input);
    callbacks.input = nullptr;
    if (callback) {
        propagate = callback(std::move(event)).propagate;
        if (!destroyed) {
            callbacks.input = std::move(callback);
        }
    }
    if (propagate && text && input_handler && !destroyed) {
        input_handler->replace_text_in_range(std::nullopt, *text);
    }
}

void X11WindowState::set_active(bool active) {
    auto self = shared_from_this();
    invoke_stored_callback(callbacks.active_status, active);
}

void X11WindowState::set_hovered(bool value) {
    auto self = shared_from_this();
    invoke_stored_callback(callbacks.hover, value);
}

void X11WindowState::set_occluded(bool value) {
    if (occluded == value) {
        return;
    }
    occluded = value;
    auto self = shared_from_this();
    invoke_stored_callback(callbacks.occlusion, value);
}

bool X11WindowState::should_close() {
    auto self = shared_from_this();
    auto callback = std::move(callbacks.should_close);
    callbacks.should_close = nullptr;
    if (!callback) {
        return true;
    }
    const bool answer = callback();
    if (!callbacks.should_close) {
        callbacks.should_close = std::move(callback);
    }
    return answer;
}

void X11WindowState::close_with_children() {
    auto self = shared_from_this();
    if (auto owner = client.lock()) {
        // Copied: closing a dialog takes it out of this set.
        const std::set<xcb_window_t> dialogs = children;
        for (xcb_window_t id : dialogs) {
            if (auto dialog = owner->window(id)) {
                dialog->close_with_children();
            }
        }
    }
    auto callback = std::move(callbacks.close);
    callbacks.close = nullptr;
    if (callback) {
        callback();
    }
}

void X11WindowState::refresh(kelv::FrameRequestOptions options) {
    if (destroyed) {
        return;
    }
    options.force_render = options.force_render || std::exchange(force_render, false);
    auto self = shared_from_this();
    invoke_stored_callback(callbacks.request_frame, options);
}

void X11WindowState::report_resize() {
    auto self = shared_from_this();
    invoke_stored_callback(callbacks.resize, bounds.size, scale_factor);
}

void X11WindowState::repaint() {
    if (presenter) {
        if (auto shown = presenter->repaint(); !shown) {
            log(LogLevel::error, x11_window_log_target, shown.error().chain());
        }
    }
}

void X11WindowState::commit_text(std::string_view text) {
    if (!blocked_by_modal_child() && input_handler) {
        input_handler->replace_text_in_range(std::nullopt, text);
    }
}

void X11WindowState::set_preedit(std::string_view text) {
    if (!blocked_by_modal_child() && input_handler) {
        input_handler->replace_and_mark_text_in_range(std::nullopt, text, std::nullopt);
    }
}

void X11WindowState::clear_preedit() {
    if (!blocked_by_modal_child() && input_handler) {
        input_handler->unmark_text();
    }
}

std::expected<void, kelv::Error> X11WindowState::reload_wm_state() {
    xcb_connection_t* c = connection.get();
    auto reply = x11_reply(c, xcb_get_property(c, 0, x_window, atoms._NET_WM_STATE, XCB_ATOM_ATOM, 0, 0xffffffff / 4),
                           xcb_get_property_reply, "X11 GetProperty for _NET_WM_STATE failed.");
    if (!reply) {
        return std::unexpected(reply.error());
    }
    const bool was_maximized = maximized_vertical && maximized_horizontal;
    const bool was_hidden = hidden;
    const bool was_focused = focused;
    maximized_vertical = maximized_horizontal = fullscreen = hidden = focused = false;
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply->get())) / 4;
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply->get()));
    for (std::size_t i = 0; i < count; ++i) {
        const xcb_atom_t atom = listed[i];
        maximized_vertical |= atom == atoms._NET_WM_STATE_MAXIMIZED_VERT;
        maximized_horizontal |= atom == atoms._NET_WM_STATE_MAXIMIZED_HORZ;
        fullscreen |= atom == atoms._NET_WM_STATE_FULLSCREEN;
        hidden |= atom == atoms._NET_WM_STATE_HIDDEN;
        focused |= atom == atoms._NET_WM_STATE_FOCUSED;
    }
    if (focused && !was_focused) {
        // Urgency ends when the user comes to the window.
        auto hints = x11_reply(c, xcb_get_property(c, 0, x_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
                               xcb_get_property_reply, "");
        if (hints && xcb_get_property_value_length(hints->get()) >= 4) {
            std::array<std::uint32_t, 9> values{};
            std::memcpy(values.data(), xcb_get_property_value(hints->get()),
                        std::min<std::size_t>(sizeof(values), static_cast<std::size_t>(xcb_get_property_value_length(hints->get()))));
            values[0] &= ~(1u << 8);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                                values.data());
        }
    }
    if ((maximized_vertical && maximized_horizontal) != was_maximized || hidden != was_hidden) {
        auto self = shared_from_this();
        invoke_stored_callback(callbacks.window_state);
    }
    return {};
}

kelv::WindowBounds X11Window::window_bounds() const {
    return {state_->is_maximized() ? kelv::WindowBounds::State::maximized : kelv::WindowBounds::State::windowed,
            state_->bounds};
}

kelv::WindowBounds X11Window::inner_window_bounds() const {
    if (state_->is_maximized()) {
        return window_bounds();
    }
    const auto& e = state_->last_frame_extents;
    const float s = state_->scale_factor;
    kelv::Bounds inner = state_->bounds;
    inner.origin.x += static_cast<float>(e[0]) / s;
    inner.origin.y += static_cast<float>(e[2]) / s;
    inner.size.width -= static_cast<float>(e[0] + e[1]) / s;
    inner.size.height -= static_cast<float>(e[2] + e[3]) / s;
    return {kelv::WindowBounds::State::windowed, inner};
}

void X11Window::resize(kelv::Size size) {
    xcb_connection_t* c = state_->connection.get();
    const std::int32_t width = device_pixels(size.width, state_->scale_factor);
    const std::int32_t height = device_pixels(size.height, state_->scale_factor);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    auto done = check_x11_request(
        c, xcb_configure_window_checked(c, state_->x_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values),
        fmt::format("X11 ConfigureWindow failed. width: {}, height: {}", width, height));
    if (!done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
    (void)x11_flush(c);
}

std::shared_ptr<kelv::PlatformDisplay> X11Window::display() const {
    if (auto owner = state_->client.lock()) {
        return owner->primary_display();
    }
    return nullptr;
}

kelv::Point X11Window::mouse_position() const {
    xcb_connection_t* c = state_->connection.get();
    auto reply = x11_reply(c, xcb_query_pointer(c, state_->x_window), xcb_query_pointer_reply, "X11 QueryPointer failed.");
    if (!reply) {
        log(LogLevel::error, x11_window_log_target, reply.error().chain());
        return {};
    }
    return {static_cast<float>((*reply)->win_x) / state_->scale_factor,
            static_cast<float>((*reply)->win_y) / state_->scale_factor};
}

kelv::Modifiers X11Window::modifiers() const {
    auto owner = state_->client.lock();
    return owner ? owner->current_modifiers() : kelv::Modifiers{};
}

bool X11Window::capslock() const {
    auto owner = state_->client.lock();
    return owner && owner->capslock();
}

void X11Window::send_wm_message(xcb_atom_t type, std::array<std::uint32_t, 5> data, std::string_view failure,
                                bool flush) {
    xcb_connection_t* c = state_->connection.get();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = state_->x_window;
    message.type = type;
    std::memcpy(message.data.data32, data.data(), sizeof(message.data.data32));
    auto sent = check_x11_request(c,
                                  xcb_send_event_checked(c, 0, state_->x_root_window,
                                                         XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                                         reinterpret_cast<const char*>(&message)),
                                  failure);
    if (!sent) {
        log(LogLevel::error, x11_window_log_target, sent.error().chain());
        return;
    }
    if (flush) {
        (void)x11_flush(c);
    }
}

void X11Window::update_ime_position(kelv::Bounds bounds) {
    state_->ime_area = bounds;
    if (auto client = state_->client.lock()) {
        client->follow_ime_caret(state_->x_window);
    }
}

void X11Window::activate() {
    send_wm_message(state_->atoms._NET_ACTIVE_WINDOW, {1, 0, 0, 0, 0}, "X11 SendEvent to activate window failed.", true);
}

void X11Window::request_attention() {
    if (state_->focused) {
        return;
    }
    xcb_connection_t* c = state_->connection.get();
    std::array<std::uint32_t, 9> hints{};
    auto reply = x11_reply(c, xcb_get_property(c, 0, state_->x_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9),
                           xcb_get_property_reply, "");
    if (reply) {
        std::memcpy(hints.data(), xcb_get_property_value(reply->get()),
                    std::min<std::size_t>(sizeof(hints), static_cast<std::size_t>(xcb_get_property_value_length(reply->get()))));
    }
    hints[0] |= 1u << 8; // XUrgencyHint
    auto done = change_property(c, state_->x_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints.data(),
                                "X11 ChangeProperty for WM_HINTS failed.");
    if (!done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
    (void)x11_flush(c);
}

void X11Window::set_title(std::string_view title) {
    xcb_connection_t* c = state_->connection.get();
    state_->title = std::string(title);
    auto size = static_cast<std::uint32_t>(title.size());
    if (auto done = change_property(c, state_->x_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, size, title.data(),
                                    "X11 ChangeProperty8 on WM_NAME failed.");
        !done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
    if (auto done = change_property(c, state_->x_window, state_->atoms._NET_WM_NAME, state_->atoms.UTF8_STRING, 8, size,
                                    title.data(), "X11 ChangeProperty8 on _NET_WM_NAME failed.");
        !done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
    (void)x11_flush(c);
}

void X11Window::set_app_id(std::string_view app_id) {
    const std::string value = wm_class_value(app_id);
    auto done = change_property(state_->connection.get(), state_->x_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(value.size()), value.data(),
                                "X11 ChangeProperty8 for WM_CLASS failed.");
    if (!done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
}

void X11Window::minimize() {
    send_wm_message(state_->atoms.WM_CHANGE_STATE, {3, 0, 0, 0, 0}, "X11 SendEvent to minimize window failed.", false);
}

void X11Window::zoom() {
    send_wm_message(state_->atoms._NET_WM_STATE,
                    {2, state_->atoms._NET_WM_STATE_MAXIMIZED_VERT, state_->atoms._NET_WM_STATE_MAXIMIZED_HORZ, 1, 0},
                    "X11 SendEvent to maximize a window failed.", true);
}

void X11Window::toggle_fullscreen() {
    send_wm_message(state_->atoms._NET_WM_STATE, {2, state_->atoms._NET_WM_STATE_FULLSCREEN, 0, 1, 0},
                    "X11 SendEvent to fullscreen a window failed.", true);
}

void X11Window::request_decorations(kelv::DecorationsRequest request) {
    bool client_side = request == kelv::DecorationsRequest::client;
    if (client_side && !state_->client_decorations_possible) {
        log(LogLevel::info, x11_window_log_target,
            "x11: no compositor present, falling back to server-side window decorations");
        client_side = false;
    }
    const std::uint32_t hints[] = {2, 0, client_side ? 0u : 1u, 0, 0};
    auto done = change_property(state_->connection.get(), state_->x_window, state_->atoms._MOTIF_WM_HINTS,
                                state_->atoms._MOTIF_WM_HINTS, 32, 5, hints,
                                "X11 ChangeProperty for _MOTIF_WM_HINTS failed.");
    if (!done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
        return;
    }
    state_->client_side_decorations = client_side;
    auto keep = state_;
    invoke_stored_callback(keep->callbacks.appearance);
}

kelv::WindowDecorations X11Window::window_decorations() const {
    kelv::WindowDecorations decorations;
    if (state_->client_decorations_possible && state_->client_side_decorations) {
        decorations.kind = kelv::WindowDecorations::Kind::client;
        const bool all = state_->fullscreen;
        decorations.tiling = {.top = all || state_->maximized_vertical, .right = all || state_->maximized_horizontal,
                              .bottom = all || state_->maximized_vertical,
                              .left = all || state_->maximized_horizontal};
    } else {
        decorations.kind = kelv::WindowDecorations::Kind::server;
    }
    return decorations;
}

void X11Window::set_client_inset(float inset) {
    std::array<std::uint32_t, 4> extents{};
    if (!state_->fullscreen) {
        const double device = std::trunc(static_cast<double>(inset) * state_->scale_factor);
        const auto v = device <= 0 || std::isnan(device) ? 0u
                       : device >= 4294967295.0        ? 0xffffffffu
                                                       : static_cast<std::uint32_t>(device);
        extents = {state_->maximized_horizontal ? 0 : v, state_->maximized_horizontal ? 0 : v,
                   state_->maximized_vertical ? 0 : v, state_->maximized_vertical ? 0 : v};
    }
    if (extents == state_->last_frame_extents) {
        return;
    }
    state_->last_frame_extents = extents;
    auto done = change_property(state_->connection.get(), state_->x_window, state_->atoms._GTK_FRAME_EXTENTS,
                                XCB_ATOM_CARDINAL, 32, 4, extents.data(), "X11 ChangeProperty for _GTK_FRAME_EXTENTS failed.");
    if (!done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
}

void X11Window::show_window_menu(kelv::Point position) {
    xcb_connection_t* c = state_->connection.get();
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    auto clamp16 = [](double v) { return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)); };
    auto root = x11_reply(c,
                          xcb_translate_coordinates(c, state_->x_window, state_->x_root_window,
                                                    clamp16(position.x * state_->scale_factor),
                                                    clamp16(position.y * state_->scale_factor)),
                          xcb_translate_coordinates_reply, "X11 TranslateCoordinates failed.");
    if (!root) {
        log(LogLevel::error, x11_window_log_target, root.error().chain());
        return;
    }
    send_wm_message(state_->atoms._GTK_SHOW_WINDOW_MENU,
                    {1, static_cast<std::uint32_t>((*root)->dst_x), static_cast<std::uint32_t>((*root)->dst_y), 0, 0},
                    "X11 SendEvent to show window menu failed.", true);
}

std::expected<void, kelv::Error> X11Window::send_move_resize(std::uint32_t direction) {
    xcb_connection_t* c = state_->connection.get();
    if (auto done = check_x11_request(c, xcb_ungrab_pointer_checked(c, XCB_CURRENT_TIME),
                                      "X11 UngrabPointer before move/resize of window failed.");
        !done) {
        return done;
    }
    auto pointer = x11_reply(c, xcb_query_pointer(c, state_->x_window), xcb_query_pointer_reply,
                             "X11 QueryPointer before move/resize of window failed.");
    if (!pointer) {
        return std::unexpected(pointer.error());
    }
    send_wm_message(state_->atoms._NET_WM_MOVERESIZE,
                    {static_cast<std::uint32_t>((*pointer)->root_x), static_cast<std::uint32_t>((*pointer)->root_y),
                     direction, 0, 0},
                    "X11 SendEvent to move/resize window failed.", true);
    return {};
}

void X11Window::start_window_move() {
    if (auto done = send_move_resize(8); !done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
}

void X11Window::start_window_resize(kelv::ResizeEdge edge) {
    static constexpr std::uint32_t directions[] = {1, 2, 3, 4, 5, 6, 7, 0}; // top .. top_left
    if (auto done = send_move_resize(directions[static_cast<std::size_t>(edge)]); !done) {
        log(LogLevel::error, x11_window_log_target, done.error().chain());
    }
}

std::expected<void, kelv::Error> X11Window::show() {
    xcb_connection_t* c = state_->connection.get();
    auto mapped = check_x11_request(c, xcb_map_window_checked(c, state_->x_window), "X11 MapWindow failed.");
    if (!mapped) {
        return mapped;
    }
    (void)x11_flush(c);
    return {};
}

bool X11Window::start_drag_out(std::vector<std::filesystem::path> paths) {
    auto client = state_->client.lock();
    return client && client->start_xdnd_drag(state_->x_window, paths);
}

void X11Window::play_bell() {
    xcb_bell(state_->connection.get(), 0);
    (void)x11_flush(state_->connection.get());
}

void X11Window::schedule_frame() {
    state_->frame_wanted = true;
    if (auto client = state_->client.lock()) client->resume_refresh(state_->x_window);
}

void X11Window::draw(const kelv::FrameBuffer& frame) {
    if (!state_->presenter) {
        return;
    }
    if (auto shown = state_->presenter->present(frame); !shown) {
        log(LogLevel::error, x11_window_log_target, shown.error().chain());
        // The next frame redraws everything.
        state_->force_render = true;
    }
}

std::optional<kelv::FrameTarget> X11Window::frame_target(int width, int height) {
    if (!state_->presenter) {
        return std::nullopt;
    }
    auto target = state_->presenter->target(width, height);
    if (!target) {
        log(LogLevel::error, x11_window_log_target, target.error().chain());
        return std::nullopt;
    }
    return *target;
}

bool X11Window::wants_text_extents() const {
    return accessibility_dump_folder() != nullptr;
}

void X11Window::update_accessibility_tree(kelv::AccessibilityTreeUpdate update) {
    if (state_->accessibility_tree == update) {
        return;
    }
    state_->accessibility_tree = std::move(update);
    if (const char* folder = accessibility_dump_folder()) {
        auto written = write_accessibility_dump(folder, state_->handle, *state_->accessibility_tree);
        if (!written) {
            log(LogLevel::error, x11_window_log_target, written.error().chain());
        }
    }
}

} // namespace kelv::linux_platform
