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
    return base::file_url_to_path(uri, base::DrivePaths::drive_letters);
}

std::optional<ClipboardList> parse_copied_files(std::string_view text) {
    const std::size_t end = text.find('\n');
    const std::string first = trim_white_space(text.substr(0, end));
    ClipboardList list;
    if (first == "cut") list.cut = true;
    else if (first != "copy") return std::nullopt;
    if (end != std::string_view::npos) list.paths = parse_uri_list(text.substr(end + 1));
    if (list.paths.empty()) return std::nullopt;
    return list;
}

std::vector<std::string> parse_uri_list(std::string_view text) {
    std::vector<std::string> paths;
    for (const std::string_view uri : base::uri_list_urls(text)) {
        // A drive path names no item here: read as a path, it would name one
        // inside whatever folder the program was started in.
        if (auto path = path_from_file_uri(uri); path && path->starts_with('/')) paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace vorna::core
