// The Trash actions run on the background executor and touch only their
// own inputs and the shared Trash interface; the window hears of the result
// through its weak handle and says nothing when it was closed meanwhile.
#include "ui/explorer/trash_actions.h"

#include <algorithm>
#include <functional>

#include "core/path/path.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/trash/permanent_delete.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/messages.h"
#include "ui/sheets/sheet_host.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

std::string failure_lines(const std::vector<TrashFailure>& failures, core::UiLanguage language) {
    std::vector<std::string> lines;
    for (const TrashFailure& failure : failures) lines.push_back(core::name_and_detail(language, failure.name, failure.message));
    return listed_failures(lines, language);
}

namespace {

// Starts one Trash action: counted as file work from now until its
// background part ends, reported in the window when it is still open.
void start_trash_task(ExplorerView& view, core::TextId title, std::function<std::vector<TrashFailure>()> work,
                      ExplorerView::Cx& cx) {
    auto counted = std::make_shared<FileWorkGuard>();
    cx.spawn([weak = cx.weak_entity(), counted, title, language = view.language(),
              work = std::move(work)](kelv::AsyncApp& app) mutable -> kelv::Task<void> {
          kelv::Task<std::vector<TrashFailure>> job = app.background().spawn([counted, work = std::move(work)] {
              std::vector<TrashFailure> failures = work();
              counted->release();
              return failures;
          });
          std::vector<TrashFailure> failures = co_await job;
          weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
              report_failures(view, std::string(core::ui_text(language, title)), failures, cx);
          });
      }).detach();
}

} // namespace

void restore_from_trash(ExplorerView& view, std::vector<std::string> paths, ExplorerView::Cx& cx) {
    if (paths.empty() || !view.services.trash_source) return;
    start_trash_task(
        view, core::text::could_not_undo,
        [trash = view.services.trash_source, paths = std::move(paths), language = view.language()] {
            return core::restore_from_trash(language, *trash, paths).failures;
        },
        cx);
}

void delete_permanently_task(ExplorerView& view, std::vector<std::string> paths, ExplorerView::Cx& cx) {
    if (!view.services.trash_source) return;
    // Each item as the listing showed it, so that only the item the user saw
    // is deleted, not one that took its place since.
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    std::vector<core::TrashItem> items;
    for (const std::string& path : paths) {
        core::TrashItem item{.path = path, .name = std::string(core::path_file_name(path))};
        const core::Entry* entry = tab != view.screen.views.end() ? tab->second.view.entry_by_path(path) : nullptr;
        if (entry != nullptr && entry->path == path) item = core::trash_request_of(*entry);
        items.push_back(std::move(item));
    }
    start_trash_task(
        view, core::text::could_not_delete_items,
        [trash = view.services.trash_source, items = std::move(items), language = view.language()] {
            return core::delete_from_trash(language, *trash, items).failures;
        },
        cx);
}

void delete_in_place_task(ExplorerView& view, std::vector<core::NoTrashItem> items, ExplorerView::Cx& cx) {
    start_trash_task(
        view, core::text::could_not_delete_items,
        [fs = view.services.fs, items = std::move(items), language = view.language()] {
            std::vector<TrashFailure> failures;
            for (const core::NoTrashItem& item : items) {
                const std::string name(core::path_file_name(item.path));
                // Only the item the Trash refused goes: one that took its
                // place or changed since is left, and an item gone is done.
                auto now = fs->fingerprint_and_identity(item.path);
                if (!now) {
                    if (!core::is_not_found_error(now.error())) failures.push_back({name, core::error_text(language, now.error())});
                    continue;
                }
                if (now->fingerprint != item.fingerprint || !item.identity || now->identity != item.identity) {
                    failures.push_back({name, std::string(core::ui_text(language, core::text::changed_after_trash_refused))});
                    continue;
                }
                if (auto deleted = platform::delete_item_permanently(item.path, *item.identity); !deleted)
                    failures.push_back({name, core::error_text(language, deleted.error())});
            }
            return failures;
        },
        cx);
}

void empty_trash_task(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.services.trash_source) return;
    start_trash_task(
        view, core::text::could_not_empty_trash,
        [trash = view.services.trash_source, language = view.language()] {
            return core::empty_trash(language, *trash).failures;
        },
        cx);
}

void report_failures(ExplorerView& view, std::string title, const std::vector<TrashFailure>& failures,
                     ExplorerView::Cx& cx) {
    if (!failures.empty()) present_message(view, std::move(title), failure_lines(failures, view.language()), cx);
    view.dispatch({core::ScreenCommand::Refresh{}}, cx);
}

} // namespace vorna::ui
