#include "core/remote/remote_address.h"

#include "base/percent_encoding.h"
#include "base/utf8.h"
#include "core/naming/unicode.h"
#include "core/naming/white_space.h"

namespace vorna::core {

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Decimal digits with leading zeros allowed and one optional "+" in front.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string url_with(const RemoteServer& server, std::string_view scheme, bool with_path, bool encoded) {
    std::string url(scheme);
    url += "://";
    url += server.host;
    if (server.port) url += ":" + std::to_string(*server.port);
    if (!with_path) return url;
    for (const auto& segment : server.path) {
        url += '/';
        url += encoded ? base::percent_encode(segment, "-._~!$&'()*+,;=:@") : segment;
    }
    return url;
}

} // namespace

bool has_forbidden_address_char(std::string_view text) {
    for (const char32_t c : to_code_points(text)) {
        if (is_control(c) || std::u32string_view(U"\\/:*?\"<>|").find(c) != std::u32string_view::npos) return true;
    }
    return false;
}

std::optional<RemoteServer> parse_remote_address(std::string_view typed) {
    if (!base::is_valid_utf8(typed)) return std::nullopt;
    const std::string text = trim_white_space(typed);
    if (text.empty() || text.size() > max_remote_address_size) return std::nullopt;
    for (const char32_t c : to_code_points(text)) {
        if (is_control(c) || is_white_space(c) || c == U'\\') return std::nullopt;
    }
    if (text.find_first_of("#?") != std::string::npos) return std::nullopt;

    const auto separator = text.find("://");
    if (separator == std::string::npos || separator == 0) return std::nullopt;
    RemoteServer server;
    server.scheme = ascii_lower(std::string_view(text).substr(0, separator));
    if (server.scheme != "smb" && server.scheme != "afp" && server.scheme != "http" && server.scheme != "https")
        return std::nullopt;

    const std::string_view rest = std::string_view(text).substr(separator + 3);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    const std::string_view path_text = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        server.port = parse_port(authority.substr(colon + 1));
        if (!server.port) return std::nullopt;
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return std::nullopt;
    for (const char c : authority) {
        if (!is_host_char(c)) return std::nullopt;
    }
    server.host = ascii_lower(authority);

    std::size_t at = 0;
    while (at < path_text.size()) {
        auto end = path_text.find('/', at);
        if (end == std::string_view::npos) end = path_text.size();
        const std::string_view piece = path_text.substr(at, end - at);
        at = end + 1;
        if (piece.empty()) continue;
        auto segment = base::percent_decode(piece);
        if (!segment || *segment == "." || *segment == ".." || has_forbidden_address_char(*segment))
            return std::nullopt;
        server.path.push_back(std::move(*segment));
    }
    if (format_remote_url(server).size() > max_remote_address_size) return std::nullopt;
    return server;
}

std::string format_remote_url(const RemoteServer& server) { return url_with(server, server.scheme, true, true); }

std::string display_remote_address(const RemoteServer& server) {
    return url_with(server, server.scheme, true, false);
}

std::string gio_mount_url(const RemoteServer& server) {
    if (server.scheme == "https") return url_with(server, "davs", true, true);
    if (server.scheme == "http") return url_with(server, "dav", true, true);
    return format_remote_url(server);
}

std::string RemoteServer::recent_entry() const { return url_with(*this, scheme, true, true); }

bool RemoteServer::same_recent_entry(const RemoteServer& other) const {
    const bool webdav = scheme == "http" || scheme == "https";
    if (!webdav) return *this == other;
    return scheme == other.scheme && host == other.host && port == other.port;
}

} // namespace vorna::core
