// Pointer input of the listing: presses on entries select and open them;
// drags of a column edge follow the pointer anywhere in the window and end
// at the button's release.
#include "core/view_state/column_resize.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/inline_rename.h"
#include "ui/listing/listing_panes.h"
#include "ui/listing/listing_state.h"
#include "ui/menus/open_menus.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

void press_entry(ExplorerView& view, std::size_t position, const kelv::MouseDownEvent& event, ExplorerView::Cx& cx) {
    if (view.listing->rename_field) commit_inline_rename(view, cx);
    const kelv::Modifiers& held = event.modifiers;
    if (event.click_count >= 2) {
        view.dispatch({core::ScreenCommand::ActivateRow{position}}, cx);
        return;
    }
    // A plain press on a selected row keeps the selection, so that a drag
    // carries all of it.
    if (!held.shift && !held.control && position_selected(view, position)) return;
    view.dispatch({core::ScreenCommand::SelectRow{.index = position, .extend = held.shift, .toggle = held.control}}, cx);
}

bool position_selected(const ExplorerView& view, std::size_t position) {
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (tab == view.screen.views.end()) return false;
    const core::View& shown = tab->second.view;
    return position < shown.entry_row_count() && shown.is_selected(shown.entry_row(position).entry->path);
}

void right_press_entry(ExplorerView& view, std::size_t position, kelv::Point at, ExplorerView::Cx& cx) {
    if (view.listing->rename_field) commit_inline_rename(view, cx);
    // A row that is not (or no longer) shown is selected alone, which the
    // reducer leaves alone; the menu then opens for what is selected.
    if (!position_selected(view, position)) view.dispatch({core::ScreenCommand::SelectRow{.index = position}}, cx);
    open_context_menu(view, ContextMenuTarget::Items, at, cx);
}

void root_mouse_up(ExplorerView& view, const kelv::MouseUpEvent&, kelv::Window&, ExplorerView::Cx& cx) {
    view.listing->column_resize.column = no_column;
    const std::uint8_t resized = std::exchange(view.listing->resized_column, no_column);
    if (resized == no_column) return;
    const auto column = static_cast<core::ListColumn>(resized);
    view.dispatch({core::ScreenCommand::SetColumnWidth{.width = view.screen.view_state.column_width(column), .column = column}}, cx);
}

void listing_mouse_move(ExplorerView& view, const kelv::MouseMoveEvent& event, kelv::Window&, ExplorerView::Cx& cx) {
    if (view.listing->column_resize.column == no_column) return;
    if (event.pressed_button != kelv::MouseButton::left) {
        view.listing->column_resize.column = no_column;
        return;
    }
    const auto column = static_cast<core::ListColumn>(view.listing->column_resize.column);
    const double width = core::resize_column_width(column, view.listing->column_resize.start_width, event.position.x - view.listing->column_resize.start_x);
    // Every move of a drag counts as a resize, one that ends at the old
    // width too: the release then stores the width the column shows.
    view.screen.view_state.set_column_width(column, width);
    view.listing->resized_column = view.listing->column_resize.column;
    cx.notify();
}

} // namespace vorna::ui
