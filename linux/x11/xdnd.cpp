#include "linux/x11/xdnd.h"

#include <cstring>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "linux/log/log.h"
#include "linux/x11/connection.h"

namespace kelv::linux_platform {
namespace {

void send_client_message(xcb_connection_t* connection, xcb_window_t destination, xcb_atom_t type,
                         std::array<std::uint32_t, 5> data, std::string_view failure) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = destination;
    message.type = type;
    std::memcpy(message.data.data32, data.data(), sizeof(message.data.data32));
    auto sent = check_x11_request(
        connection,
        xcb_send_event_checked(connection, 0, destination, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message)),
        failure);
    if (sent) {
        sent = x11_flush(connection);
    }
    if (!sent) {
        log(LogLevel::error, x11_client_log_target, sent.error().context(std::string(failure)).chain());
    }
}

} // namespace

bool is_accepted_xdnd_type(const X11Atoms& atoms, xcb_atom_t type) {
    return type != 0 && (type == atoms.TextUriList || type == atoms.UTF8_STRING || type == atoms.TEXT ||
                         type == atoms.STRING || type == atoms.TextPlainUtf8 || type == atoms.TextPlain);
}

xcb_atom_t xdnd_type_from_type_list(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t source) {
    auto reply = x11_reply(connection,
                           xcb_get_property(connection, 0, source, atoms.XdndTypeList, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                           xcb_get_property_reply, "Failed to get XDnD supported atoms");
    if (!reply) {
        log(LogLevel::warn, x11_client_log_target, reply.error().chain());
        return 0;
    }
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply->get())) / 4;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply->get()));
    for (std::size_t i = 0; i < count; ++i) {
        if (is_accepted_xdnd_type(atoms, types[i])) {
            return types[i];
        }
    }
    return 0;
}

void xdnd_send_status(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t ours, xcb_window_t source,
                      xcb_atom_t action, bool accept) {
    send_client_message(connection, source, atoms.XdndStatus, {ours, accept ? 1u : 0u, 0, 0, accept ? action : 0u},
                        "Failed to send XDnD status event");
}

void xdnd_send_finished(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t ours, xcb_window_t source,
                        bool accepted) {
    send_client_message(connection, source, atoms.XdndFinished,
                        {ours, accepted ? 1u : 0u, accepted ? atoms.XdndActionCopy : 0u, 0, 0},
                        "Failed to send XDnD finished event");
}

} // namespace kelv::linux_platform
