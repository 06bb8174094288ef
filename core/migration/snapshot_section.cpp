#include "core/migration/snapshot_section.h"

#include <array>

namespace vorna::core {
namespace {

constexpr std::array<std::string_view, snapshot_section_count> section_names{
    "shortcut",  "categories", "history",  "quickLinks",      "favorites",       "sidebar",
    "explorerShortcuts", "viewState", "fileTags", "usedTags", "index",           "contentShortcut",
    "browserShortcut",   "workspaces", "fileShelf", "recentServers", "indexLive"};

constexpr std::array<std::string_view, 6> field_names{"contentShortcut", "browserShortcut", "workspaces",
                                                      "fileShelf",       "recentServers",   "indexLive"};

} // namespace

std::string_view snapshot_section_name(SnapshotSection section) {
    return section_names.at(static_cast<std::size_t>(section));
}

std::optional<SnapshotSection> snapshot_section_by_name(std::string_view name) {
    for (std::size_t i = 0; i < section_names.size(); ++i)
        if (section_names[i] == name) return static_cast<SnapshotSection>(i);
    return std::nullopt;
}

std::span<const std::string_view> snapshot_section_names() { return section_names; }

SnapshotField snapshot_field_from_str(std::string_view name) {
    for (std::size_t i = 0; i < field_names.size(); ++i)
        if (field_names[i] == name) return static_cast<SnapshotField>(i);
    return SnapshotField::other;
}

SnapshotField snapshot_field_from_name(std::span<const std::uint8_t> name) {
    return snapshot_field_from_str(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

} // namespace vorna::core
