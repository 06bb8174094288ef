#include "base/file_url.h"

#include "base/ascii.h"
#include "base/percent_encoding.h"

namespace vorna::base {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_control_or_space(char c) { return static_cast<unsigned char>(c) <= ' '; }

// "/", a letter and a ":" as the URL writes them (an escaped colon is a
// name's), then, once decoded, "/", "\" or the end.
bool drive_form(std::string_view written, std::string_view decoded) {
    return written.size() >= 3 && is_ascii_letter(written[1]) && written[2] == ':' &&
           (decoded.size() == 3 || decoded[3] == '/' || decoded[3] == '\\');
}

} // namespace

std::string_view trim_url(std::string_view text) {
    while (!text.empty() && is_control_or_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_control_or_space(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<std::string> file_url_to_path(std::string_view url, DrivePaths drive) {
    url = trim_url(url);
    constexpr std::string_view scheme = "file:";
    if (url.size() < scheme.size() || !equal_ignoring_ascii_case(url.substr(0, scheme.size()), scheme))
        return std::nullopt;
    std::string_view path = url.substr(scheme.size());
    if (path.starts_with("//")) {
        path.remove_prefix(2);
        const std::string_view host = path.substr(0, path.find('/'));
        if (!host.empty() && !equal_ignoring_ascii_case(host, "localhost")) return std::nullopt;
        path.remove_prefix(host.size());
    }
    if (!path.starts_with('/') || path.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string decoded = *percent_decode_bytes(path, BrokenEscapes::keep);
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    if (drive == DrivePaths::drive_letters && drive_form(path, decoded)) decoded.erase(0, 1);
    while (decoded.size() > 1 && decoded.ends_with('/')) decoded.pop_back();
    return decoded;
}

std::vector<std::string_view> uri_list_urls(std::string_view text) {
    std::vector<std::string_view> urls;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim_url(text.substr(0, end));
        if (!line.empty() && !line.starts_with('#')) urls.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return urls;
}

} // namespace vorna::base
