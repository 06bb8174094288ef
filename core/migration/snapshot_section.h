// The settings areas the migration works in, and the member names under which
// the legacy snapshot carries the earlier application's data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vorna::core {

enum class SnapshotSection : std::uint8_t {
    shortcut = 0, categories, history, quickLinks, favorites, sidebar, explorerShortcuts,
    viewState, fileTags, usedTags, index, contentShortcut, browserShortcut, workspaces,
    fileShelf, recentServers, indexLive,
};

inline constexpr std::size_t snapshot_section_count = 17;

std::string_view snapshot_section_name(SnapshotSection section);
// Exact, case-sensitive; none for any other text.
std::optional<SnapshotSection> snapshot_section_by_name(std::string_view name);
std::span<const std::string_view> snapshot_section_names();

// The snapshot's data members; "other" for every other member name.
enum class SnapshotField : std::uint8_t {
    contentShortcut, browserShortcut, workspaces, fileShelf, recentServers, indexLive, other,
};

SnapshotField snapshot_field_from_str(std::string_view name);
SnapshotField snapshot_field_from_name(std::span<const std::uint8_t> name);

} // namespace vorna::core
