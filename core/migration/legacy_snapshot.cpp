#include "core/migration/legacy_snapshot.h"

namespace vorna::core {
namespace {

const auto& snapshot_form() {
    using S = LegacySnapshot;
    using json::field;
    static const auto form = json::record<S>(
        "struct Snapshot", field("format", &S::format), field("source", &S::source), field("location", &S::location),
        field("contentShortcut", &S::content_shortcut).omit_when_none(),
        field("browserShortcut", &S::browser_shortcut).omit_when_none(),
        field("workspaces", &S::workspaces).omit_when_none(), field("fileShelf", &S::file_shelf).omit_when_none(),
        field("recentServers", &S::recent_servers).omit_when_none(),
        field("indexLive", &S::index_live).omit_when_none());
    return form;
}

void write_shortcut_member(json::JsonWriter& writer, std::string_view key, const std::optional<GlobalShortcut>& value) {
    if (!value) return;
    // A shortcut without a key keeps the member, as null.
    writer.key(key);
    writer.begin_object();
    writer.key("shortcut");
    if (value->shortcut) json::write_json(writer, *value->shortcut);
    else writer.null();
    writer.key("enabled");
    writer.boolean(value->enabled);
    writer.end_object();
}

template <class T> void write_member(json::JsonWriter& writer, std::string_view key, const std::optional<T>& value) {
    if (!value) return;
    writer.key(key);
    json::write_json(writer, *value);
}

} // namespace

bool needs_legacy_snapshot(const LegacyData& data) {
    return data.workspaces || data.file_shelf || data.recent_servers || data.index_live;
}

LegacySnapshot legacy_snapshot_of(const LegacyData& data) {
    return LegacySnapshot{
        .format = 1,
        .source = legacy_report_source(data.source),
        .location = data.location,
        .content_shortcut = data.content_shortcut,
        .browser_shortcut = data.browser_shortcut,
        .workspaces = data.workspaces,
        .file_shelf = data.file_shelf,
        .recent_servers = data.recent_servers,
        .index_live = data.index_live,
    };
}

std::expected<std::string, json::JsonError> legacy_snapshot_text(const LegacySnapshot& snapshot) {
    json::JsonWriter writer(json::JsonStyle::pretty);
    writer.begin_object();
    writer.key("format");
    writer.unsigned_integer(snapshot.format);
    writer.key("source");
    json::write_json(writer, snapshot.source);
    writer.key("location");
    writer.string(snapshot.location);
    write_shortcut_member(writer, "contentShortcut", snapshot.content_shortcut);
    write_shortcut_member(writer, "browserShortcut", snapshot.browser_shortcut);
    write_member(writer, "workspaces", snapshot.workspaces);
    write_member(writer, "fileShelf", snapshot.file_shelf);
    write_member(writer, "recentServers", snapshot.recent_servers);
    write_member(writer, "indexLive", snapshot.index_live);
    writer.end_object();
    return writer.take();
}

std::optional<LegacySnapshot> legacy_snapshot_from_text(std::string_view text) {
    auto value = json::parse_json_value(text);
    if (!value || !value->is_object()) return std::nullopt;
    auto snapshot = snapshot_form().read(*value);
    if (!snapshot) return std::nullopt;
    return std::move(*snapshot);
}

std::optional<LegacySnapshot> read_legacy_snapshot(const std::filesystem::path& data_folder) {
    auto text = read_migration_file(data_folder / legacy_snapshot_path);
    if (!text) return std::nullopt;
    return legacy_snapshot_from_text(*text);
}

} // namespace vorna::core
