#include "linux/platform/file_url.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/file_url.h"
#include "base/percent_encoding.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {

std::optional<std::string> file_url(const std::filesystem::path& path) {
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return "file://" + vorna::base::percent_encode(path.native(), "-._~/");
}

std::string file_uri_list(const std::vector<std::filesystem::path>& paths) {
    std::string list;
    for (const auto& path : paths) {
        if (auto url = file_url(path)) {
            list += *url + "\r\n";
        }
    }
    return list;
}

std::vector<std::filesystem::path> paths_from_uri_list(std::string_view text, std::string_view log_target) {
    std::vector<std::filesystem::path> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = vorna::base::trim_ascii_white_space(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue; // uri lists may hold comments
        }
        if (auto path = vorna::base::file_url_to_path(line)) {
            paths.emplace_back(std::move(*path));
        } else {
            log(LogLevel::error, log_target, fmt::format("Failed turn {} into a file path", line));
        }
    }
    return paths;
}

} // namespace kelv::linux_platform
