// File URLs both ways: the paths of "file:" URLs that other programs hand us
// (drops, the file chooser's answers, uri lists) and the URLs of our own
// paths when we hand files out. One decoder, so every door into the program
// accepts and refuses the same URLs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelv::linux_platform {

// The local path of a "file:" URL: the scheme in any case, an empty or
// "localhost" host, an absolute path that is percent-decoded, with query and
// fragment dropped. None for another scheme, another machine, a relative
// path, or a decoded NUL (which no path can hold). Spaces and control
// characters around the URL are ignored.
std::optional<std::filesystem::path> file_url_path(std::string_view url);

// "file://" and the path with every byte outside the unreserved set and "/"
// percent-encoded; none for a path that is not absolute.
std::optional<std::string> file_url(const std::filesystem::path& path);

// One "file://…\r\n" line per absolute path, the form a text/uri-list takes.
std::string file_uri_list(const std::vector<std::filesystem::path>& paths);

// The local paths of a text/uri-list in order. Comment lines and blank
// lines are passed over; any other line that is not a local file URL is
// logged at error level under `log_target` and skipped.
std::vector<std::filesystem::path> paths_from_uri_list(std::string_view text, std::string_view log_target);

} // namespace kelv::linux_platform
