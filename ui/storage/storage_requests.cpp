// The window's side of its storage view: it makes the child, hands it the
// focused pane's folder while the view is shown, and carries out what it asks.
#include "ui/storage/storage_requests.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/explorer/location.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/cleanup_sheet.h"
#include "ui/sheets/compare_sync_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/storage/storage_pieces.h"
#include "ui/storage/storage_view.h"

namespace vorna::ui {

kelv::Entity<StorageView> make_storage_view(ExplorerView& view, ExplorerView::Cx& cx) {
    kelv::Entity<StorageView> child =
        cx.app().new_entity<StorageView>([&](StorageView::Cx&) { return StorageView::make(view.services.fs); });
    view.storage_requests = cx.subscribe<StorageRequest, StorageView>(
        child, [](ExplorerView& view, kelv::Entity<StorageView>, const StorageRequest& request, ExplorerView::Cx& cx) {
            on_storage_request(view, request, cx);
        });
    return child;
}

void on_storage_request(ExplorerView& view, const StorageRequest& request, ExplorerView::Cx& cx) {
    using R = StorageRequest;
    if (const auto* open = std::get_if<R::OpenFolder>(&request.value)) {
        view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{open->path}}}}, cx);
    } else if (std::holds_alternative<R::OpenCleanup>(request.value)) {
        open_cleanup_sheet(view, cx);
    } else if (std::holds_alternative<R::OpenSync>(request.value)) {
        open_sheet(view, Sheet{sheet::CompareSync{}}, cx);
    }
}

std::optional<std::string> storage_view_folder(const ExplorerView& view, const core::PaneSnapshot& pane) {
    if (!view.storage_view) return std::nullopt;
    const auto* shown = std::get_if<core::Location::Folder>(&pane.location.place);
    if (shown == nullptr) return std::nullopt;
    return shown->path;
}

StorageTreemap storage_treemap(const ExplorerView& view, const kelv::App& app) {
    const StorageView& storage = view.storage.read(app);
    StorageTreemap treemap{.folder = storage.folder, .error = storage.error};
    if (storage.entries) {
        std::vector<TreemapBlock>& blocks = treemap.blocks.emplace();
        for (const TreemapCell& cell : storage_treemap_cells(*storage.entries, view.language())) {
            const core::StorageEntry& item = (*storage.entries)[cell.item];
            blocks.push_back({item.name, item.is_folder});
        }
    }
    return treemap;
}

void start_storage_scan(ExplorerView& view, std::string folder, kelv::Context<ExplorerView>& cx) {
    view.storage.update(cx, [&](StorageView& child, StorageView::Cx& child_cx) {
        child.start_scan(std::move(folder), child_cx);
    });
}

std::expected<std::string, std::string> treemap_enter(ExplorerView& view, std::string_view name,
                                                      kelv::Context<ExplorerView>& cx) {
    const StorageView& storage = view.storage.read(cx.app());
    if (!storage.entries) return std::unexpected(std::string("저장 공간 측정이 끝나지 않았습니다"));
    const std::vector<core::StorageEntry>& items = *storage.entries;
    const std::vector<TreemapCell> cells = storage_treemap_cells(items, view.language());
    if (cells.empty()) return std::unexpected(std::string("블록 지도가 그려지지 않았습니다(모든 항목 크기 0)"));
    const auto cell = std::ranges::find_if(cells, [&](const TreemapCell& c) { return items[c.item].name == name; });
    if (cell == cells.end()) return std::unexpected(fmt::format("블록 지도에 {}이(가) 없습니다", name));
    const core::StorageEntry& item = items[cell->item];
    if (!item.is_folder) return std::unexpected(fmt::format("{}은(는) 폴더가 아니라 들어갈 수 없습니다", name));
    std::string path = item.path;
    on_storage_request(view, {StorageRequest::OpenFolder{path}}, cx);
    return path;
}

} // namespace vorna::ui
