#include "linux/x11/capabilities.h"

#include <string>

#include <fmt/format.h>

#include "linux/log/log.h"
#include "linux/x11/connection.h"

namespace kelv::linux_platform {
namespace {

std::optional<xcb_atom_t> intern(xcb_connection_t* connection, const std::string& name) {
    auto reply = x11_reply(connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
                           xcb_intern_atom_reply, fmt::format("Failed to intern {}", name));
    if (!reply) {
        log(LogLevel::debug, x11_client_log_target, reply.error().chain());
        return std::nullopt;
    }
    return (*reply)->atom;
}

bool root_has_window_property(xcb_connection_t* connection, xcb_window_t root, const std::string& name) {
    auto atom = intern(connection, name);
    if (!atom || *atom == XCB_ATOM_NONE) {
        return false;
    }
    auto reply = x11_reply(connection, xcb_get_property(connection, 0, root, *atom, XCB_ATOM_WINDOW, 0, 1),
                           xcb_get_property_reply, fmt::format("Failed to get {}", name));
    return reply && xcb_get_property_value_length(reply->get()) > 0;
}

} // namespace

bool detect_compositor(xcb_connection_t* connection, xcb_window_t root, int screen_number) {
    const std::string selection_name = fmt::format("_NET_WM_CM_S{}", screen_number);
    bool selection_owned = false;
    if (auto atom = intern(connection, selection_name); atom && *atom != XCB_ATOM_NONE) {
        auto owner = x11_reply(connection, xcb_get_selection_owner(connection, *atom), xcb_get_selection_owner_reply,
                               fmt::format("Failed to get {} owner", selection_name));
        if (owner) {
            selection_owned = (*owner)->owner != XCB_WINDOW_NONE;
        } else {
            log(LogLevel::debug, x11_client_log_target, owner.error().chain());
        }
    }
    const bool cm_owner = root_has_window_property(connection, root, "_NET_WM_CM_OWNER");
    const bool wm_check = root_has_window_property(connection, root, "_NET_SUPPORTING_WM_CHECK");
    log(LogLevel::debug, x11_client_log_target,
        fmt::format("Compositor detection: _NET_WM_CM_S?={}, _NET_WM_CM_OWNER={}, _NET_SUPPORTING_WM_CHECK={}",
                    selection_owned, cm_owner, wm_check));
    return selection_owned || cm_owner || wm_check;
}

bool gtk_frame_extents_supported(xcb_connection_t* connection, xcb_atom_t net_supported, xcb_atom_t frame_extents,
                                 xcb_window_t root) {
    auto reply = x11_reply(connection, xcb_get_property(connection, 0, root, net_supported, XCB_ATOM_ATOM, 0, 1024),
                           xcb_get_property_reply, "Failed to get _NET_SUPPORTED");
    if (!reply) {
        log(LogLevel::debug, x11_client_log_target, reply.error().chain());
        return false;
    }
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply->get())) / 4;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply->get()));
    for (std::size_t i = 0; i < count; ++i) {
        if (atoms[i] == frame_extents) {
            return true;
        }
    }
    return false;
}

} // namespace kelv::linux_platform
