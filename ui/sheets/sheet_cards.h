// The cards the sheet overlay draws, one per sheet or family of sheets.
// None of them changes the view; their buttons call the view's operations.
#pragma once

#include <optional>

#include "kelv/element/element.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

kelv::AnyElement message_card(ExplorerView& view, const sheet::Message& message, ExplorerView::Cx& cx);
kelv::AnyElement new_folder_card(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx);
kelv::AnyElement save_workspace_card(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx);
kelv::AnyElement rename_card(ExplorerView& view, const sheet::Rename& rename, kelv::Window& window, ExplorerView::Cx& cx);
kelv::AnyElement tags_card(ExplorerView& view, const sheet::Tags& tags, kelv::Window& window, ExplorerView::Cx& cx);
// None for an operation that is neither a copy nor a move.
std::optional<kelv::AnyElement> conflict_card(ExplorerView& view, const sheet::NameConflict& conflict,
                                              ExplorerView::Cx& cx);
// The colour label of the folder being customised; none while no folder is.
std::optional<kelv::AnyElement> customize_folder_card(ExplorerView& view, ExplorerView::Cx& cx);
// The title and a closing button, for sheets whose own view is not drawn yet;
// none for sheets that have no such card either.
std::optional<kelv::AnyElement> title_card(ExplorerView& view, const Sheet& open, ExplorerView::Cx& cx);

} // namespace vorna::ui
