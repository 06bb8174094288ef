#include "linux/platform/file_url.h"

#include <fmt/format.h>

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
    for (const std::string_view url : vorna::base::uri_list_urls(text)) {
        if (auto path = vorna::base::file_url_to_path(url)) {
            paths.emplace_back(std::move(*path));
        } else {
            log(LogLevel::error, log_target, fmt::format("Failed turn {} into a file path", url));
        }
    }
    return paths;
}

} // namespace kelv::linux_platform
