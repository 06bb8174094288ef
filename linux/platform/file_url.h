// File URLs of the windowing layer: the URLs of our own paths when we hand
// files out, and the paths of a uri list that a drop hands us. A single URL
// (a file chooser's answer) is read by `vorna::base::file_url_to_path`, the
// one reader every door into the program uses.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelv::linux_platform {

// "file://" and the path with every byte outside the unreserved set and "/"
// percent-encoded; none for a path that is not absolute.
std::optional<std::string> file_url(const std::filesystem::path& path);

// One "file://…\r\n" line per absolute path, the form a text/uri-list takes.
std::string file_uri_list(const std::vector<std::filesystem::path>& paths);

// The local paths of a text/uri-list in order: each URL that
// `vorna::base::uri_list_urls` finds in it, read by
// `vorna::base::file_url_to_path`. A URL that is not a local file URL is
// logged at error level under `log_target` and skipped.
std::vector<std::filesystem::path> paths_from_uri_list(std::string_view text, std::string_view log_target);

} // namespace kelv::linux_platform
