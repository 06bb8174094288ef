#include "base/file_url.h"

#include "base/ascii.h"
#include "base/percent_encoding.h"

namespace vorna::base {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "/", a letter and a ":" as the URL writes them (an escaped colon is a
// name's), then, once decoded, "/", "\" or the end.
bool drive_form(std::string_view written, std::string_view decoded) {
    return written.size() >= 3 && is_ascii_letter(written[1]) && written[2] == ':' &&
           (decoded.size() == 3 || decoded[3] == '/' || decoded[3] == '\\');
}

} // namespace

std::optional<std::string> file_url_to_path(std::string_view url, DrivePaths drive) {
    url = trim_ascii_white_space(url);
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
    std::optional<std::string> decoded = percent_decode_bytes(path);
    if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
    if (drive == DrivePaths::drive_letters && drive_form(path, *decoded)) decoded->erase(0, 1);
    while (decoded->size() > 1 && decoded->ends_with('/')) decoded->pop_back();
    return decoded;
}

} // namespace vorna::base
