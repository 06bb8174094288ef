// The settings areas the migration works in, and the member names under which
// the legacy snapshot carries the earlier application's data.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/json/unit_variant_form.h"

namespace vorna::core {

enum class SnapshotSection : std::uint8_t {
    shortcut = 0,
    categories,
    history,
    quickLinks,
    favorites,
    sidebar,
    explorerShortcuts,
    viewState,
    fileTags,
    usedTags,
    index,
    contentShortcut,
    browserShortcut,
    workspaces,
    fileShelf,
    recentServers,
    indexLive,
};

inline constexpr std::size_t snapshot_section_count = 17;

std::string_view snapshot_section_name(SnapshotSection section);
std::span<const std::string_view> snapshot_section_names();

// Exact, case-sensitive; the unknown-variant error for any other text.
std::expected<SnapshotSection, json::JsonError> snapshot_section_from_name(std::string_view name);

struct SnapshotSectionForm {
    std::expected<SnapshotSection, json::JsonError> read(const json::JsonValue& value) const;
    void write(json::JsonWriter& writer, SnapshotSection section) const;
};
inline SnapshotSectionForm json_form(json::Of<SnapshotSection>) {
    return {};
}

// Appends the section's name as a JSON string.
void write_snapshot_section_name(SnapshotSection section, std::string& output);

// Writes the member key: a JSON array of section names ("done" and
// "pending" of the adopted-sections file).
void json_pretty_member_section_list(std::string_view key, std::span<const SnapshotSection> sections,
                                     json::JsonWriter& writer);

// A JSON array of sections, each a name or an object {name: null}; order
// and repetitions are kept.
std::expected<std::vector<SnapshotSection>, json::JsonError>
snapshot_sections_from_content(const json::JsonValue& value);

// The snapshot's data members; "other" for every other member name.
enum class SnapshotField : std::uint8_t {
    contentShortcut,
    browserShortcut,
    workspaces,
    fileShelf,
    recentServers,
    indexLive,
    other,
};

SnapshotField snapshot_field_from_str(std::string_view name);
SnapshotField snapshot_field_from_name(std::span<const std::uint8_t> name);

} // namespace vorna::core
