// The window's side of its storage view: it makes the child, hands it the
// focused pane's folder while the view is shown, and carries out what it asks.
#include "core/explorer/location.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/cleanup_sheet.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/stand_in_sheets.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {

kelv::Entity<StorageView> ExplorerView::make_storage_view(Cx& cx) {
    kelv::Entity<StorageView> child =
        cx.app().new_entity<StorageView>([&](StorageView::Cx&) { return StorageView::make(services.fs); });
    storage_requests = cx.subscribe<StorageRequest, StorageView>(
        child, [](ExplorerView& view, kelv::Entity<StorageView>, const StorageRequest& request, Cx& cx) {
            view.on_storage_request(request, cx);
        });
    return child;
}

void ExplorerView::on_storage_request(const StorageRequest& request, Cx& cx) {
    using R = StorageRequest;
    if (const auto* open = std::get_if<R::OpenFolder>(&request.value)) {
        dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{open->path}}}}, cx);
    } else if (std::holds_alternative<R::OpenCleanup>(request.value)) {
        open_cleanup_sheet(*this, cx);
    } else if (std::holds_alternative<R::OpenSync>(request.value)) {
        open_sheet(Sheet{sheet::CompareSync{}}, cx);
    }
}

std::optional<std::string> storage_view_folder(const ExplorerView& view, const core::PaneSnapshot& pane) {
    if (!view.storage_view) return std::nullopt;
    const auto* shown = std::get_if<core::Location::Folder>(&pane.location.place);
    if (shown == nullptr) return std::nullopt;
    return shown->path;
}

} // namespace vorna::ui
