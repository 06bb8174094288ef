// Browsing an archive in its sheet without extracting it: the listing is read
// in the background, one folder is shown at a time, and keys, rows and crumbs
// move through it. Every operation ignores a missing or busy sheet; a listing
// of an older opening is dropped. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_listing.h"
#include "ui/explorer/archive_jobs.h"

namespace vorna::ui {

// Opens the sheet for the archive (busy, no listing yet) and reads its listing.
void open_archive_browser(ExplorerView& view, std::string archive, std::optional<std::string> password, ArchiveCx& cx);
// A read listing (or its failure) for the opening `generation`.
void apply_archive_listing(ExplorerView& view, std::uint64_t generation,
                           std::expected<core::ArchiveListing, core::ArchiveError> result, ArchiveCx& cx);
void enter_archive_folder(ExplorerView& view, std::string folder, ArchiveCx& cx);
void click_archive_row(ExplorerView& view, const std::string& entry, unsigned clicks, ArchiveCx& cx);
// A folder is entered; anything else does nothing yet.
void open_archive_entry(ExplorerView& view, const std::string& entry, ArchiveCx& cx);
// "up", "down", "left", "backspace", "right", "enter" and "space"; other keys do nothing.
void archive_sheet_key(ExplorerView& view, std::string_view key, ArchiveCx& cx);
// The selected entry when it is a file.
std::optional<core::ArchiveEntry> selected_archive_file(const ExplorerView& view);
void fail_archive_sheet(ExplorerView& view, std::string message);
// The parent folder inside an archive: "" for a top-level folder.
std::string archive_parent_folder(std::string_view folder);

struct ArchiveSheetRow {
    std::string path;
    std::string name;
    bool is_folder = false;
};
// The shown folder's entries, for scripted checks; none without a listing.
std::optional<std::vector<ArchiveSheetRow>> archive_sheet_entries(const ExplorerView& view);

} // namespace vorna::ui
