#include "ui/explorer/archive_browser.h"

#include <algorithm>

#include "base/utf8.h"
#include "core/archive/archive_names.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/desktop/preview_folders.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_choice.h"
#include "ui/sheets/archive_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "uikit/file_icon.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

namespace {

// The first entry of the whole listing with this path.
const core::ArchiveEntry* listed_entry(const ArchiveSheet& sheet, std::string_view path) {
    if (!sheet.listing) return nullptr;
    const auto found = std::ranges::find(sheet.listing->entries, path, &core::ArchiveEntry::path);
    return found == sheet.listing->entries.end() ? nullptr : &*found;
}

} // namespace

std::string archive_parent_folder(std::string_view folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(folder.substr(0, slash));
}

void open_archive_browser(ExplorerView& view, std::string archive, std::optional<std::string> password, ArchiveCx& cx) {
    const std::uint64_t generation = ++view.archive->sheet_counter;
    view.archive->sheet = ArchiveSheet{.archive_path = archive,
                                       .folder = {},
                                       .listing = nullptr,
                                       .selected = std::nullopt,
                                       .error = std::nullopt,
                                       .password = password,
                                       .generation = generation,
                                       .busy = true};
    open_sheet(view, Sheet{sheet::Archive{}}, cx);
    cx.notify();
    cx.spawn([weak = cx.weak_entity(), archive = std::move(archive), password = std::move(password),
              generation](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<std::expected<core::ArchiveListing, core::ArchiveError>> reading =
              app.background().spawn([archive = std::move(archive), password = std::move(password)] {
                  return core::list_archive(archive, password, std::make_shared<std::atomic<bool>>(false));
              });
          std::expected<core::ArchiveListing, core::ArchiveError> result = co_await reading;
          weak.update(app.app(), [&](ExplorerView& view, ArchiveCx& cx) {
              apply_archive_listing(view, generation, std::move(result), cx);
          });
      }).detach();
}

void apply_archive_listing(ExplorerView& view, std::uint64_t generation,
                           std::expected<core::ArchiveListing, core::ArchiveError> result, ArchiveCx& cx) {
    std::optional<ArchiveSheet>& sheet = view.archive->sheet;
    if (!sheet || sheet->generation != generation) return;
    if (result) {
        sheet->listing = std::make_shared<const core::ArchiveListing>(std::move(*result));
        sheet->busy = false;
    } else if (is_password_error(result.error())) {
        // The sheet stays busy and empty until the password opens it anew.
        ask_archive_password(view, {ArchivePasswordRetry::Browse{sheet->archive_path}},
                             result.error().kind == core::ArchiveError::Kind::WrongPassword, cx);
    } else {
        sheet->error = result.error().message(view.language());
        sheet->busy = false;
    }
    cx.notify();
}

void enter_archive_folder(ExplorerView& view, std::string folder, ArchiveCx& cx) {
    std::optional<ArchiveSheet>& sheet = view.archive->sheet;
    if (sheet && !sheet->busy) {
        sheet->folder = std::move(folder);
        sheet->selected.reset();
        sheet->error.reset();
    }
    cx.notify();
}

void click_archive_row(ExplorerView& view, const std::string& entry, unsigned clicks, ArchiveCx& cx) {
    std::optional<ArchiveSheet>& sheet = view.archive->sheet;
    if (sheet && sheet->busy) return;
    if (sheet) sheet->selected = entry;
    if (clicks >= 2) open_archive_entry(view, entry, cx);
    cx.notify();
}

void open_archive_entry(ExplorerView& view, const std::string& entry, ArchiveCx& cx) {
    if (!view.archive->sheet) return;
    const core::ArchiveEntry* found = listed_entry(*view.archive->sheet, entry);
    if (found == nullptr) return;
    if (found->is_dir) {
        enter_archive_folder(view, found->path, cx);
    } else if (found->is_file) {
        extract_archive_entry(view, found->path, true, cx);
    }
}

void archive_sheet_key(ExplorerView& view, std::string_view key, ArchiveCx& cx) {
    if (!view.archive->sheet || view.archive->sheet->busy || !view.archive->sheet->listing) return;
    ArchiveSheet& sheet = *view.archive->sheet;
    const std::shared_ptr<const core::ArchiveListing> listing = sheet.listing;
    const std::vector<const core::ArchiveEntry*> shown = listing->entries_in(sheet.folder);
    const auto at =
        sheet.selected
            ? std::ranges::find_if(shown, [&](const core::ArchiveEntry* e) { return e->path == *sheet.selected; })
            : shown.end();
    const bool in_folder = at != shown.end();
    const std::size_t index = in_folder ? static_cast<std::size_t>(at - shown.begin()) : 0;

    if (key == "up" || key == "down") {
        if (shown.empty()) return;
        std::size_t next = 0;
        if (key == "up") {
            next = in_folder ? (index == 0 ? 0 : index - 1) : shown.size() - 1;
        } else {
            next = in_folder ? std::min(index + 1, shown.size() - 1) : 0;
        }
        sheet.selected = shown[next]->path;
        cx.notify();
    } else if (key == "left" || key == "backspace") {
        if (!sheet.folder.empty()) enter_archive_folder(view, archive_parent_folder(sheet.folder), cx);
    } else if (key == "right" || key == "enter") {
        if (sheet.selected) open_archive_entry(view, std::string(*sheet.selected), cx);
    } else if (key == "space") {
        if (std::optional<core::ArchiveEntry> file = selected_archive_file(view))
            extract_archive_entry(view, file->path, true, cx);
    }
}

std::optional<core::ArchiveEntry> selected_archive_file(const ExplorerView& view) {
    const std::optional<ArchiveSheet>& sheet = view.archive->sheet;
    if (!sheet || !sheet->selected) return std::nullopt;
    const core::ArchiveEntry* found = listed_entry(*sheet, *sheet->selected);
    if (found == nullptr || found->is_dir || !found->is_file) return std::nullopt;
    return *found;
}

void fail_archive_sheet(ExplorerView& view, std::string message) {
    if (!view.archive->sheet) return;
    view.archive->sheet->busy = false;
    view.archive->sheet->error = std::move(message);
}

namespace {

constexpr std::uint64_t preview_size_limit = std::uint64_t{256} << 20;

// Waits for the folder the user picks (or types, without a chooser), then
// runs `start` with it on the main thread.
template <class Start> void with_chosen_folder(ExplorerView& view, core::TextId prompt, Start start, ArchiveCx& cx) {
    choose_folders(std::string(core::ui_text(view.language(), prompt)), false,
                   [start = std::move(start)](ExplorerView& view, const std::vector<std::string>& folders,
                                              ArchiveCx& cx) { start(view, folders.front(), cx); },
                   cx);
}

} // namespace

bool previewable_entry(const core::ArchiveEntry& entry) {
    if (!entry.is_file) return false;
    const std::size_t slash = entry.path.rfind('/');
    switch (uikit::file_kind_of(slash == std::string::npos ? entry.path : entry.path.substr(slash + 1), false)) {
    case uikit::FileKind::Document:
    case uikit::FileKind::Spreadsheet:
    case uikit::FileKind::Presentation:
    case uikit::FileKind::Pdf:
    case uikit::FileKind::Image:
    case uikit::FileKind::Video:
    case uikit::FileKind::Audio:
    case uikit::FileKind::Text:
    case uikit::FileKind::Markdown:
        return true;
    default:
        return false;
    }
}

void extract_archive_entry(ExplorerView& view, const std::string& entry, bool preview, ArchiveCx& cx) {
    if (!view.archive->sheet || view.archive->sheet->busy || !view.archive->archive_jobs.empty()) return;
    ArchiveSheet& sheet = *view.archive->sheet;
    const core::ArchiveEntry* found = listed_entry(sheet, entry);
    if (found == nullptr || !found->is_file) return;
    const std::string archive = sheet.archive_path;
    const std::optional<std::string> password = sheet.password;
    if (!preview) {
        with_chosen_folder(
            view, core::text::choose_folder_for_extraction,
            [archive, entry, password](ExplorerView& view, const std::string& folder, ArchiveCx& cx) {
                if (view.archive->sheet) {
                    view.archive->sheet->busy = true;
                    view.archive->sheet->error.reset();
                }
                const bool started = start_archive_job(
                    view,
                    {core::ArchiveTask::ExtractEntry{
                        .archive = archive, .entry = entry, .destination = folder, .password = password}},
                    {}, cx);
                if (!started && view.archive->sheet) view.archive->sheet->busy = false;
                cx.notify();
            },
            cx);
        return;
    }
    if (!previewable_entry(*found)) return;
    if (found->size > preview_size_limit) {
        sheet.busy = false;
        sheet.error = std::string(core::ui_text(view.language(), core::text::preview_too_large));
        cx.notify();
        return;
    }
    std::expected<std::filesystem::path, base::OsError> folder = platform::make_preview_folder();
    if (!folder) {
        fail_archive_sheet(view, core::error_text(view.language(), folder.error()));
        cx.notify();
        return;
    }
    sheet.busy = true;
    sheet.error.reset();
    start_archive_job(view,
                      {core::ArchiveTask::ExtractEntry{
                          .archive = archive, .entry = entry, .destination = folder->string(), .password = password}},
                      {ArchiveFollowUp::Preview{folder->string()}}, cx);
    cx.notify();
}

void extract_archive_to_chosen_folder(ExplorerView& view, ArchiveCx& cx) {
    const std::vector<std::string> selection = view.screen.active_tab_snapshot();
    if (selection.size() != 1 || core::archive_format_of(selection.front()) == core::ArchiveFormat::None) return;
    with_chosen_folder(
        view, core::text::choose_folder_to_extract_to,
        [archive = selection.front()](ExplorerView& view, const std::string& folder, ArchiveCx& cx) {
            start_archive_job(
                view, {core::ArchiveTask::Extract{.archive = archive, .destination = folder, .password = std::nullopt}},
                {}, cx);
        },
        cx);
}

std::optional<std::vector<ArchiveSheetRow>> archive_sheet_entries(const ExplorerView& view) {
    const std::optional<ArchiveSheet>& sheet = view.archive->sheet;
    if (!sheet || !sheet->listing) return std::nullopt;
    std::vector<ArchiveSheetRow> rows;
    for (const core::ArchiveEntry* entry : sheet->listing->entries_in(sheet->folder)) {
        const std::size_t slash = entry->path.rfind('/');
        rows.push_back({entry->path,
                        base::utf8_lossy(slash == std::string::npos ? entry->path : entry->path.substr(slash + 1)),
                        entry->is_dir});
    }
    return rows;
}

} // namespace vorna::ui
