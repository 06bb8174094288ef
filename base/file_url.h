// The local path a "file:" URL names, read one way wherever such URLs come
// in: the clipboard's lists, drops, the file chooser's answers, the URLs the
// desktop hands over and the records of earlier applications.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::base {

// How a path "/C:/…" is read: as the POSIX path it is, or as the drive path
// "C:/…" that a program of another system means by it. The drive form takes
// only an unescaped colon followed by "/", "\" (escaped or not) or nothing,
// so "/a:b" and "/a%3A/x" stay POSIX paths.
enum class DrivePaths : std::uint8_t { posix, drive_letters };

// A URL as other programs write one on a line: without the spaces and
// control bytes around it (the CR of a CR LF line end, the NUL that ends a
// list written as a C string, a tab), none of which a URL holds unescaped.
std::string_view trim_url(std::string_view text);

// The path of a URL, trimmed as above: the scheme "file:" in any case, then
// either "//" and an empty or "localhost" host (any case) or nothing, then a
// path that starts with "/", whose "%" escapes of two hexadecimal digits are
// decoded; a "%" that starts no escape stays a "%". Trailing "/" dropped but
// for the root. The path's bytes come back as they are, UTF-8 or not (a file
// name is bytes). With drive paths, "/C:/…" comes back as "C:/…": a path on
// a drive of the system the URL was written on, which is no path of this
// one, so a caller that acts on items takes only a result starting with "/".
// None for another scheme, another machine, a path that does not start with
// "/" ("file:relative", or nothing at all as in "file://"), a decoded NUL
// (which no path can hold), and a query or fragment ("?" or "#" left
// unescaped): cut off as one, the rest would name another item, such as the
// folder above, and which item the writer meant cannot be told.
std::optional<std::string> file_url_to_path(std::string_view url, DrivePaths drive = DrivePaths::posix);

// The URLs of a "text/uri-list" text in order: its lines (split at line
// feeds), each trimmed as above, blank lines and comment lines ("#" first)
// left out.
std::vector<std::string_view> uri_list_urls(std::string_view text);

} // namespace vorna::base
