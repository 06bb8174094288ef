#include "linux/platform/file_url.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "base/ascii.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {
namespace {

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

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return vorna::base::equal_ignoring_ascii_case(a, b);
}

// Spaces and C0 controls (a CR left by a CR LF line end among them) around a URL are not part of it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<std::filesystem::path> file_url_path(std::string_view url) {
    url = trimmed(url);
    constexpr std::string_view scheme = "file:";
    if (url.size() < scheme.size() || !equal_ignoring_case(url.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    if (const auto end = rest.find_first_of("?#"); end != std::string_view::npos) {
        rest = rest.substr(0, end);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equal_ignoring_case(host, "localhost")) {
            return std::nullopt; // a file on another machine
        }
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    }
    if (!rest.starts_with('/')) {
        return std::nullopt;
    }
    std::string decoded;
    decoded.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2]));
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    if (decoded.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return std::filesystem::path(std::move(decoded));
}

std::optional<std::string> file_url(const std::filesystem::path& path) {
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    std::string url = "file://";
    for (unsigned char c : path.native()) {
        if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += fmt::format("%{:02X}", c);
        }
    }
    return url;
}

std::string file_uri_list(const std::vector<std::filesystem::path>& paths) {
    std::string list;
    for (const auto& path : paths) {
        if (auto url = file_url(path)) {
            list += *url + "\r\n";
        }
    }
    return list;
}

std::vector<std::filesystem::path> paths_from_uri_list(std::string_view text, std::string_view log_target) {
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue; // uri lists may hold comments
        }
        if (auto path = file_url_path(line)) {
            paths.push_back(std::move(*path));
        } else {
            log(LogLevel::error, log_target, fmt::format("Failed turn {} into a file path", line));
        }
    }
    return paths;
}

} // namespace kelv::linux_platform
