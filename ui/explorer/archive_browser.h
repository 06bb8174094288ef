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
// A folder is entered, a file previewed; anything else does nothing.
void open_archive_entry(ExplorerView& view, const std::string& entry, ArchiveCx& cx);
// "up", "down", "left", "backspace", "right", "enter" and "space"; other keys do nothing.
void archive_sheet_key(ExplorerView& view, std::string_view key, ArchiveCx& cx);
// The selected entry when it is a file.
std::optional<core::ArchiveEntry> selected_archive_file(const ExplorerView& view);
void fail_archive_sheet(ExplorerView& view, std::string message);
// Extracts one file entry of the browsed archive, unless the sheet is busy
// or a job runs: for a preview into a private folder and then opened (only
// documents, pictures, sound, video and text, up to 256 MiB), otherwise into
// a folder the user picks.
void extract_archive_entry(ExplorerView& view, const std::string& entry, bool preview, ArchiveCx& cx);
// Whether a preview may hand the entry to another program: by its name's kind, never a program or script.
bool previewable_entry(const core::ArchiveEntry& entry);
// The one selected item, when it is an archive: extracted into a folder the user picks.
void extract_archive_to_chosen_folder(ExplorerView& view, ArchiveCx& cx);
// The parent folder inside an archive: "" for a top-level folder.
std::string archive_parent_folder(std::string_view folder);

struct ArchiveSheetRow {
    std::string path; // the member's bytes
    std::string name; // as shown: repaired where it is not UTF-8
    bool is_folder = false;
};
// The shown folder's entries, for scripted checks; none without a listing.
std::optional<std::vector<ArchiveSheetRow>> archive_sheet_entries(const ExplorerView& view);

} // namespace vorna::ui
