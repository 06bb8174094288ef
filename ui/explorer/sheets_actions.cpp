// Opening, closing and confirming the window's one sheet. How each sheet is
// drawn belongs to the overlay host; the confirm actions of sheets whose
// models belong to other parts of the program are theirs to add, and until
// then confirming such a sheet keeps it as it is.
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

void ExplorerView::open_sheet(Sheet new_sheet, Cx& cx) {
    sheet = std::move(new_sheet);
    sheet_opened = true;
    rename_numbering = false;
    sheet_error.reset();
    cx.notify();
}

void ExplorerView::close_sheet(Cx& cx) {
    if (sheet && sheet->is<sheet::NameConflict>()) {
        hub->with_ledger([&](CutPasteLedger& ledger) { ledger.remove_view_entries(view_id); });
    }
    const bool was_tags = sheet && sheet->is<sheet::Tags>();
    sheet.reset();
    for (std::optional<kelv::TextInputHandle>& input : sheet_inputs) input.reset();
    sheet_opened = false;
    refocus_after_sheet = true;
    cx.notify();
    // Tags may have changed: reload, keeping the selection.
    if (was_tags) dispatch({core::ScreenCommand::Refresh{}}, cx);
}

void ExplorerView::confirm_sheet(Cx& cx) {
    if (!sheet) return;
    if (sheet->is<sheet::NewFolder>()) return accept_new_folder(cx);
    if (sheet->is<sheet::SaveWorkspace>()) return accept_save_workspace(cx);
    if (sheet->is<sheet::Rename>()) return accept_rename(cx);
    if (sheet->is<sheet::NameConflict>()) return answer_pending_confirmation(core::ConflictChoice::KeepBoth, cx);
    if (const auto* tags = std::get_if<sheet::Tags>(&sheet->value)) return add_tag_from_input(tags->paths, cx);
    Sheet taken = std::move(*sheet);
    sheet.reset();
    if (auto* purge = std::get_if<sheet::DeletePermanently>(&taken.value)) {
        std::vector<std::string> paths = std::move(purge->paths);
        close_sheet(cx);
        delete_permanently_task(std::move(paths), cx);
        return;
    }
    if (taken.is<sheet::EmptyTrash>()) {
        close_sheet(cx);
        empty_trash_task(cx);
        return;
    }
    if (taken.is<sheet::Message>() || taken.is<sheet::Transfers>() || taken.is<sheet::SimilarFiles>()) {
        sheet = std::move(taken); // closed through close_sheet, which also restores focus
        close_sheet(cx);
        return;
    }
    sheet = std::move(taken); // kept unchanged
}

} // namespace vorna::ui
