#include "core/clipboard/clipboard_files.h"

#include "core/naming/white_space.h"
#include "core/path/percent_encoding.h"

namespace vorna::core {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "/", an ASCII letter and ":": how the URI of a drive path begins.
bool starts_like_drive(std::string_view text) {
    return text.size() > 2 && text[0] == '/' && is_ascii_letter(text[1]) && text[2] == ':';
}

// Splits at line feeds, dropping one carriage return at the end of each line;
// a line feed at the very end does not start an empty last line. NUL bytes at
// the end (some programs end their lists with one, as C strings) are dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
    while (text.ends_with('\0')) text.remove_suffix(1);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

std::string encode_copied_files(const ClipboardList& list) {
    std::string text = list.cut ? "cut" : "copy";
    for (const std::string& path : list.paths) {
        text += '\n';
        text += file_uri_from_path(path);
    }
    return text;
}

std::string file_uri_from_path(std::string_view path) {
    std::string uri = "file://";
    if (!path.starts_with('/')) uri += '/';
    std::string encoded = percent_encode_path(path);
    // "/a:/x" is a POSIX path, not the drive path "a:/x" that "file:///a:/x"
    // stands for: its colon goes escaped, so it reads back as it was.
    if (starts_like_drive(path)) encoded.replace(2, 1, "%3A");
    uri += encoded;
    return uri;
}

std::string percent_encode_path(std::string_view text) { return percent_encode(text, "-./:_~"); }

std::optional<std::string> path_from_file_uri(std::string_view uri) {
    const std::string trimmed = trim_white_space(uri);
    std::string_view rest = trimmed;
    if (!rest.starts_with("file://")) return std::nullopt;
    rest.remove_prefix(7);
    if (rest.size() > 8 && rest.starts_with("localhost")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) return std::nullopt; // empty, or another host
    // A drive path has its colon as such and a separator (or nothing) after
    // it; anything else ("/a:b/file", or a colon that came escaped) is a
    // POSIX path that stays absolute.
    const bool drive_form = starts_like_drive(rest);

    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int high = i + 1 < rest.size() ? hex_digit_value(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? hex_digit_value(rest[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // A name is bytes: only a NUL, which no path can hold, makes the URI unusable.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    if (drive_form && (path.size() == 3 || path[3] == '/' || path[3] == '\\')) path.erase(0, 1);
    if (path.size() >= 2 && path.ends_with('/')) path.pop_back();
    return path;
}

std::optional<ClipboardList> parse_copied_files(std::string_view text) {
    // Nothing but the NUL bytes some writers end with reads as nothing.
    const std::vector<std::string_view> lines = split_lines(text);
    if (lines.empty()) return std::nullopt;
    const std::string first = trim_white_space(lines.front());
    ClipboardList list;
    if (first == "cut") list.cut = true;
    else if (first != "copy") return std::nullopt;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (auto path = path_from_file_uri(lines[i])) list.paths.push_back(std::move(*path));
    if (list.paths.empty()) return std::nullopt;
    return list;
}

std::vector<std::string> parse_uri_list(std::string_view text) {
    std::vector<std::string> paths;
    for (std::string_view raw : split_lines(text)) {
        const std::string line = trim_white_space(raw);
        if (line.empty() || line.starts_with('#')) continue;
        if (auto path = path_from_file_uri(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace vorna::core
