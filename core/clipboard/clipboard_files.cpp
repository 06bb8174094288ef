#include "core/clipboard/clipboard_files.h"

#include "base/file_url.h"
#include "base/percent_encoding.h"
#include "core/naming/white_space.h"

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

std::string percent_encode_path(std::string_view text) { return base::percent_encode(text, "-./:_~"); }

std::optional<std::string> path_from_file_uri(std::string_view uri) {
    return base::file_url_to_path(trim_white_space(uri), base::DrivePaths::drive_letters);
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
