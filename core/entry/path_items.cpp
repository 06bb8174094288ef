#include "core/entry/path_items.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "core/path/path.h"

namespace vorna::core {

namespace {

constexpr std::array<std::string_view, ui_language_count> archive_word = {
    "압축 파일", "Archive", "書庫", "Archivo comprimido", "Archive", "Archiv",
};

}  // namespace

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
    const auto slot = static_cast<std::size_t>(language);
    return std::string(archive_word[slot < archive_word.size() ? slot : 0]);
}

std::vector<std::string> item_paths(std::span<const PathItem> items) {
    std::vector<std::string> paths;
    paths.reserve(items.size());
    for (const PathItem& item : items) paths.push_back(item.path);
    return paths;
}

}  // namespace vorna::core
