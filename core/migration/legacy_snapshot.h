// migration/legacy-snapshot.json: where the legacy data came from, and the
// sections that have no store of the import's own (workspaces, the shelf,
// recent servers, the live-indexing flag, two global shortcuts). Written
// once by the import, never rewritten; read forgivingly.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_record.h"
#include "core/migration/import_report.h"
#include "core/migration/legacy_data.h"

namespace vorna::core {

inline constexpr std::string_view legacy_snapshot_path = "migration/legacy-snapshot.json";

struct LegacySnapshot {
    std::uint32_t format = 1;
    ImportSource source = ImportSource::mac;
    std::string location;
    std::optional<GlobalShortcut> content_shortcut;
    std::optional<GlobalShortcut> browser_shortcut;
    std::optional<std::vector<LegacyWorkspace>> workspaces;
    std::optional<std::vector<std::string>> file_shelf;
    std::optional<std::vector<std::string>> recent_servers;
    std::optional<bool> index_live;
    friend bool operator==(const LegacySnapshot&, const LegacySnapshot&) = default;
};

// Whether the legacy data holds a section the snapshot keeps for adoption.
bool needs_legacy_snapshot(const LegacyData& data);

// The snapshot's sections copied from the legacy data.
LegacySnapshot legacy_snapshot_of(const LegacyData& data);

// Pretty JSON in member order; absent sections left out, a shortcut without
// a key written with "shortcut": null.
std::expected<std::string, json::JsonError> legacy_snapshot_text(const LegacySnapshot& snapshot);

// The document of a text: one object, "format", "source" and "location"
// each once, every known section once and of its type; none otherwise.
std::optional<LegacySnapshot> legacy_snapshot_from_text(std::string_view text);

// The snapshot of the data folder; none when missing or unusable.
std::optional<LegacySnapshot> read_legacy_snapshot(const std::filesystem::path& data_folder);

} // namespace vorna::core
