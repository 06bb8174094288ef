// The window's copy of the content index settings and its edits of them:
// the Content Index Settings sheet, the search and the scripted steps change
// the working copy, and saving merges it into the file every window shares.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/index_settings.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/gpu_check.h"

namespace vorna::ui {

struct IndexSettingsEdits {
    // The working copy every edit changes first, and the file as last read
    // or written: saving merges only this window's edits since the base
    // into what the file holds by then, so windows keep each other's.
    core::IndexSettings index_settings;
    core::IndexSettings index_settings_base;
    GpuAvailability gpu_available = GpuAvailability::unknown; // asked when the index settings open
};

// data/explorer/index-settings.json; none without a data folder.
std::optional<std::filesystem::path> index_settings_path(const ExplorerView& view);
// Reads the file into both copies; an unreadable file leaves the
// defaults in both, and a save then refuses to overwrite it.
void load_index_settings(ExplorerView& view);
// One folder or exclusion added or removed in the working copy only;
// whether anything changed. An added folder ends the start-up deferral
// of the index.
bool update_index_scope(ExplorerView& view, std::string_view text, bool exclude, bool add);
// Removes the entry, saves, redraws.
void remove_index_entry(ExplorerView& view, std::string_view text, bool exclude, ExplorerView::Cx& cx);
// An exclusion added or removed as typed, saved, redrawn.
void add_index_exclusion(ExplorerView& view, std::string_view text, ExplorerView::Cx& cx);
void remove_index_exclusion(ExplorerView& view, std::string_view text, ExplorerView::Cx& cx);
// Adds the text of the sheet's exclusion field, normalised, and empties
// the field; a refused text stays in the field. Nothing without the field.
void add_index_exclusion_from_input(ExplorerView& view, ExplorerView::Cx& cx);
// Asks for folders to index or exclude, then adds and saves them.
void pick_index_folder(ExplorerView& view, bool exclude, ExplorerView::Cx& cx);
void apply_picked_index_folders(ExplorerView& view, const std::vector<std::string>& paths, bool exclude,
                                ExplorerView::Cx& cx);
void set_live_indexing(ExplorerView& view, bool live, ExplorerView::Cx& cx);
// Merges the working copy into the file; on success both copies become
// the merged record, the index follows the file and the other windows
// reload. A failure is told on the error output; the edits stay.
void save_index_settings(ExplorerView& view, ExplorerView::Cx& cx);
// Takes in the file's current content, keeping this window's unsaved
// edits on top of it.
void reload_index_settings(ExplorerView& view);
// Rescans every indexed folder.
void request_reindex(ExplorerView& view, ExplorerView::Cx& cx);
// Opens the Content Index Settings sheet; the first opening asks whether
// the engines can use a graphics card.
void open_index_settings(ExplorerView& view, ExplorerView::Cx& cx);

} // namespace vorna::ui
