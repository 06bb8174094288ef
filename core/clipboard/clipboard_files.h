// The text forms of a list of files on the system clipboard: the copied-files
// text (a "copy" or "cut" line, then one file URI a line), the URI list, and
// file URIs with percent-encoding. Pure text functions; the platform layer
// moves the texts to and from the clipboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// Files copied or cut in a window; paths are never empty while the list exists.
struct ClipboardList {
    std::vector<std::string> paths;
    bool cut = false; // the items are to be moved on paste
    bool operator==(const ClipboardList&) const = default;
};

// "copy" or "cut", then each path's file URI on a line of its own.
std::string encode_copied_files(const ClipboardList& list);

// "file://", a "/" when the path does not start with one, then the encoded
// path; a POSIX path that starts like a drive path ("/a:…") has that colon
// escaped, so that it is not read back as one.
std::string file_uri_from_path(std::string_view path);

// Every byte except A-Z, a-z, 0-9 and "-./:_~" as "%" and two upper-case
// hexadecimal digits, so no line break, "%" or "#" of a name survives as such.
std::string percent_encode_path(std::string_view text);

// A file URI of a list read by `base::file_url_to_path` with drive paths:
// "/X:" loses its "/" only when that colon stands unescaped and is followed
// by "/", "\" or nothing.
std::optional<std::string> path_from_file_uri(std::string_view uri);

// The first line (white space around it dropped) "copy" or "cut", then the
// lines of a "text/uri-list"; none when the first line is neither or no line
// gives a path.
std::optional<ClipboardList> parse_copied_files(std::string_view text);

// The paths of this system that the URIs of a "text/uri-list" text name, in
// order: the URIs `base::uri_list_urls` finds, each read by
// `path_from_file_uri`; those that give none or a drive path are skipped.
std::vector<std::string> parse_uri_list(std::string_view text);

} // namespace vorna::core
