// The local path a "file:" URL names, read one way wherever such URLs come
// in: the clipboard's lists, drops, the file chooser's answers, the URLs the
// desktop hands over and the records of earlier applications.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::base {

// How a path "/C:/…" is read: as the POSIX path it is, or as the drive path
// "C:/…" that a program of another system means by it. The drive form takes
// only an unescaped colon followed by "/", "\" (escaped or not) or nothing,
// so "/a:b" and "/a%3A/x" stay POSIX paths.
enum class DrivePaths : std::uint8_t { posix, drive_letters };

// Spaces, tabs and line ends around the URL are not part of it. The
// scheme "file:" in any case, then either "//" and an empty or "localhost"
// host (any case) or nothing, then an absolute path whose "%" escapes are
// decoded; trailing "/" dropped but for the root. The path's bytes come back
// as they are, UTF-8 or not (a file name is bytes). None for another scheme,
// another machine, an empty or relative path, a "%" without two hexadecimal
// digits, a decoded NUL (which no path can hold), and a query or fragment
// ("?" or "#" left unescaped): a URL that carries one was not written for a
// file, and what it names cannot be told.
std::optional<std::string> file_url_to_path(std::string_view url, DrivePaths drive = DrivePaths::posix);

} // namespace vorna::base
