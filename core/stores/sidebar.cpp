#include "core/stores/sidebar.h"

#include <algorithm>
#include <cmath>

#include "core/stores/unreadable_backup.h"

namespace vorna::core {

SidebarSettings load_sidebar_settings(const std::filesystem::path& path) {
    auto loaded = load_json_file<SidebarSettings>(path);
    if (loaded && *loaded) return std::move(**loaded);
    return {};
}

std::expected<void, StoreError> write_sidebar_settings(const std::filesystem::path& path,
                                                       const SidebarSettings& settings) {
    return write_store_keeping_unreadable(path, settings);
}

float clamp_sidebar_width(float width) {
    if (!std::isfinite(width)) return default_sidebar_width;
    return std::clamp(width, min_sidebar_width, max_sidebar_width);
}

std::set<std::string> split_collapsed_sections(std::string_view collapsed) {
    std::set<std::string> sections;
    while (true) {
        auto comma = collapsed.find(',');
        auto name = collapsed.substr(0, comma);
        if (!name.empty()) sections.emplace(name);
        if (comma == std::string_view::npos) break;
        collapsed.remove_prefix(comma + 1);
    }
    return sections;
}

std::string join_collapsed_sections(const std::set<std::string>& sections) {
    std::string joined;
    for (const auto& name : sections) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

std::expected<SidebarSettings, StoreError> save_sidebar_changes(const std::filesystem::path& path,
                                                                const SidebarChanges& changes) {
    auto saved = change_store_keeping_unreadable<SidebarSettings>(path, [&](SidebarSettings& stored) {
        if (changes.width) stored.width = *changes.width;
        std::set<std::string> collapsed = split_collapsed_sections(stored.collapsed);
        for (const auto& [id, is_collapsed] : changes.sections) {
            if (is_collapsed) {
                collapsed.insert(id);
            } else {
                collapsed.erase(id);
            }
        }
        stored.collapsed = join_collapsed_sections(collapsed);
    });
    if (!saved) print_store_failure(sidebar_save_failed_text, saved.error());
    return saved;
}

} // namespace vorna::core
