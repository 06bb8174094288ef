// Carrying the legacy snapshot's workspaces, shelf and recent servers into
// their stores, each only where the program has no such file yet, with a
// two-phase record (pending before the write, done after it) so that an
// interrupted run is taken up again at the next start.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/migration/adoption_record.h"
#include "core/migration/import_report.h"
#include "core/migration/legacy_data.h"
#include "core/migration/legacy_snapshot.h"
#include "core/store/store_error.h"
#include "core/stores/index_settings.h"
#include "core/workspace/workspace.h"

namespace vorna::core {

// A file's complete content, or the text of the error that kept it from
// being built.
using ImportContent = std::expected<std::string, std::string>;

// A store record as its pretty JSON.
template <class T> ImportContent pretty_content(const T& record) {
    auto text = json::to_json_pretty(record);
    if (!text) return std::unexpected(text.error().text());
    return std::move(*text);
}

// One file to adopt: its content, its path below the data folder and the
// number of records in it.
struct SectionFile {
    SnapshotSection section = SnapshotSection::workspaces;
    ImportContent content;
    std::string path;
    std::uint64_t count = 0;
};

// Writes the content with write_new_file at the path below the data folder:
// imported {count, target} when created, kept {target} when something was
// there, failed with the error's text otherwise (a content error too). After
// an unfinished earlier run, a target holding exactly this content is that
// run's own writing and counts as imported.
Status save_import_target(const std::filesystem::path& data_folder, std::string_view target,
                          const ImportContent& content, std::uint64_t count, bool after_unfinished_run = false);

// How the adoption saves its record; tests make a save fail.
using AdoptedSaver = std::function<std::expected<void, StoreError>(const std::filesystem::path&, const Adopted&)>;
std::expected<void, StoreError> save_adopted_state(const std::filesystem::path& path, const Adopted& adopted);

// Adopts the files in order, one report item each. The sections go to
// pending (saved) before any file is written, then those not failed to done
// (saved again). When the first save fails, nothing is written and every
// item fails; when the second fails, the files this run created whose
// section is not done on disk and whose bytes are unchanged are removed,
// and every item fails.
std::vector<ReportItem> adopt_snapshot_files(const std::filesystem::path& data_folder, std::vector<SectionFile> files,
                                             const AdoptedSaver& save = save_adopted_state);

// At a later start: the sections of workspaces, fileShelf and recentServers
// not yet done, adopted from the snapshot file; nothing when all are done or
// the snapshot does not read.
std::vector<ReportItem> adopt_pending_snapshot_sections(const std::filesystem::path& data_folder);

// The store file of an adopted section; none for another section or one the
// snapshot lacks.
std::optional<SectionFile> snapshot_section_file(const LegacySnapshot& snapshot, SnapshotSection section);

// Legacy workspaces as saved workspaces: blank names and workspaces without
// a tab path are left out, ids count from 1, peers fill the layout's panes.
std::vector<SavedWorkspace> saved_workspaces_from_snapshot(std::span<const LegacyWorkspace> workspaces);

// The addresses that parse, normalised, in the legacy order (newest first),
// without repeats and at most eight.
std::vector<std::string> recent_servers_from_snapshot(std::span<const std::string> servers);

// Adds folders and exclusions to index settings by one rule (`push_unique_path`:
// empty entries dropped, repeats once; exclusions sorted into folders and
// name patterns); gives how many folders and how many exclusions were added.
std::pair<std::uint64_t, std::uint64_t> add_index_entries(IndexSettings& settings,
                                                          std::span<const std::string> folders,
                                                          std::span<const std::string> exclusions);

// The index defaults with the legacy folders and exclusions added
// (`push_unique_path`: empty entries dropped, repeats once), exclusions sorted
// into folders and name patterns; live taken over, true when unset.
IndexSettings index_settings_from_snapshot(const LegacyIndex& index);

} // namespace vorna::core
