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

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The path of a file URL on this machine: "file://" with an empty or
// "localhost" host, then an absolute, percent-decoded path.
std::optional<std::filesystem::path> file_url_path(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size() || !std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") {
        return std::nullopt;
    }
    rest = rest.substr(slash);
    if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos) {
        rest = rest.substr(0, end);
    }
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    // A decoded NUL cannot be part of a path.
    if (decoded.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return std::filesystem::path(decoded);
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

void xdnd_send_finished(xcb_connection_t* connection, const X11Atoms& atoms, xcb_window_t ours, xcb_window_t source) {
    send_client_message(connection, source, atoms.XdndFinished, {ours, 1, atoms.XdndActionCopy, 0, 0},
                        "Failed to send XDnD finished event");
}

std::vector<std::filesystem::path> parse_xdnd_uri_list(std::string_view text) {
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') {
            line.remove_suffix(1);
        }
        while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') {
            line.remove_prefix(1);
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '#') {
            continue; // comments are allowed in uri lists
        }
        if (auto path = file_url_path(line)) {
            paths.push_back(std::move(*path));
        } else {
            log(LogLevel::error, x11_client_log_target, fmt::format("Failed turn {} into a file path", line));
        }
    }
    return paths;
}

} // namespace kelv::linux_platform
