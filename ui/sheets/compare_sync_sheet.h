// The Compare and Sync Folders sheet: the focused pane's folder (left)
// beside a folder whose path the user types (right), every difference the
// comparison found with what the sync will do with it, the direction, and
// the option to add conflicting items as numbered copies. A sync only adds:
// nothing is overwritten or deleted. The tool's state belongs to one opening
// of the sheet and goes with it; its background work is in
// ui/explorer/folder_sync_tasks.h.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/compare/sync_tool.h"
#include "core/text/ui_language.h"
#include "kelv/layout/element_tree.h"
#include "ui/sheets/sheet.h"
#include "uikit/palette.h"

namespace vorna::ui {

// The most difference rows the sheet draws; the rest are counted.
inline constexpr std::size_t sync_rows_shown = 400;

// What a difference row's badge says about the item under the direction.
struct SyncBadge {
    core::TextId text = 0;
    uikit::Rgba color;
    bool operator==(const SyncBadge&) const = default;
};
SyncBadge sync_row_badge(const core::SyncRow& row, core::SyncDirection direction, const uikit::Palette& palette);

// One difference: the relative path, cut with "…" when it does not fit, and its badge.
kelv::AnyElement sync_difference_row(const core::SyncRow& row, core::SyncDirection direction, core::UiLanguage language,
                                     const uikit::Palette& palette);

namespace sheet {

struct CompareSync {
    // This opening's tool; the record is made with an empty one, which
    // on_open fills.
    std::shared_ptr<core::SyncTool> tool = std::make_shared<core::SyncTool>();
    kelv::ScrollHandle rows_scroll;

    static constexpr std::string_view name = "compare-sync";
    // Opens only over a folder: the focused pane's becomes the left folder.
    bool on_open(ExplorerView& view, SheetCx& cx) const;
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    // The right folder's path.
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    // Enter in the field compares.
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace sheet

// The tool of the view's open Compare and Sync sheet; none while it is not open.
std::shared_ptr<core::SyncTool> open_sync_tool(const ExplorerView& view);

// The direction and conflict option; both change nothing while no sheet is
// open or while its work runs.
void set_sync_direction(ExplorerView& view, core::SyncDirection direction, SheetCx& cx);
void toggle_sync_conflict_copies(ExplorerView& view, SheetCx& cx);

} // namespace vorna::ui
