#include "core/migration/snapshot_section.h"

#include <array>

namespace vorna::core {
namespace {

constexpr std::array<std::string_view, snapshot_section_count> section_names{
    "shortcut",          "categories", "history",   "quickLinks",    "favorites", "sidebar",
    "explorerShortcuts", "viewState",  "fileTags",  "usedTags",      "index",     "contentShortcut",
    "browserShortcut",   "workspaces", "fileShelf", "recentServers", "indexLive"};

constexpr std::array<std::string_view, 6> field_names{"contentShortcut", "browserShortcut", "workspaces",
                                                      "fileShelf",       "recentServers",   "indexLive"};

std::expected<SnapshotSection, json::JsonError> section_named(std::string_view name, std::size_t offset) {
    for (std::size_t i = 0; i < section_names.size(); ++i)
        if (section_names[i] == name) return static_cast<SnapshotSection>(i);
    return std::unexpected(json::unknown_variant(name, section_names, offset));
}

} // namespace

std::string_view snapshot_section_name(SnapshotSection section) {
    return section_names.at(static_cast<std::size_t>(section));
}

std::span<const std::string_view> snapshot_section_names() {
    return section_names;
}

std::expected<SnapshotSection, json::JsonError> snapshot_section_from_name(std::string_view name) {
    return section_named(name, json::no_offset);
}

std::expected<SnapshotSection, json::JsonError> SnapshotSectionForm::read(const json::JsonValue& value) const {
    if (value.is_string()) return section_named(value.as_string(), value.source_offset());
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "string or map"));
    if (value.as_object().size() != 1) return std::unexpected(json::invalid_value(value, "map with a single key"));
    const json::JsonMember& member = value.as_object().front();
    if (!member.value.is_null()) return std::unexpected(json::invalid_type(member.value, "unit variant"));
    return section_named(member.key, member.key_offset);
}

void SnapshotSectionForm::write(json::JsonWriter& writer, SnapshotSection section) const {
    writer.string(snapshot_section_name(section));
}

void write_snapshot_section_name(SnapshotSection section, std::string& output) {
    json::append_json_string(output, snapshot_section_name(section));
}

void json_pretty_member_section_list(std::string_view key, std::span<const SnapshotSection> sections,
                                     json::JsonWriter& writer) {
    writer.key(key);
    writer.begin_array();
    for (SnapshotSection section : sections)
        writer.string(snapshot_section_name(section));
    writer.end_array();
}

std::expected<std::vector<SnapshotSection>, json::JsonError>
snapshot_sections_from_content(const json::JsonValue& value) {
    return json::read_json<std::vector<SnapshotSection>>(value);
}

SnapshotField snapshot_field_from_str(std::string_view name) {
    for (std::size_t i = 0; i < field_names.size(); ++i)
        if (field_names[i] == name) return static_cast<SnapshotField>(i);
    return SnapshotField::other;
}

SnapshotField snapshot_field_from_name(std::span<const std::uint8_t> name) {
    return snapshot_field_from_str(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

} // namespace vorna::core
