#include "core/entry/path_items.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "core/path/path.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

StattedPaths stat_paths(std::span<const std::string> paths) {
    StattedPaths result;
    for (const std::string& path : paths) {
        const bool seen = std::any_of(result.items.begin(), result.items.end(),
                                      [&](const PathItem& item) { return item.path == path; });
        if (seen) continue;
        struct stat st{};
        const bool has_nul = path.find('\0') != std::string::npos;
        if (has_nul || ::stat(path.c_str(), &st) != 0) {
            const bool missing = !has_nul && errno == ENOENT;
            result.failures.push_back({path, LocalizedMessage(missing ? text::item_not_found : text::item_unreadable)});
            continue;
        }
        const bool is_dir = S_ISDIR(st.st_mode);
        result.items.push_back({.path = path,
                                .name = std::string(path_file_name(path)),
                                .size = is_dir ? 0 : static_cast<std::uint64_t>(st.st_size),
                                .is_dir = is_dir});
    }
    return result;
}

std::string archive_base_name(std::span<const PathItem> items, UiLanguage language) {
    if (items.size() == 1) return items.front().name;
    return std::string(ui_text(language, text::archive_item_kind));
}

std::vector<std::string> item_paths(std::span<const PathItem> items) {
    std::vector<std::string> paths;
    paths.reserve(items.size());
    for (const PathItem& item : items) paths.push_back(item.path);
    return paths;
}

}  // namespace vorna::core
