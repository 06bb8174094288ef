// Pointer input of the listing: presses on entries select and open them;
// drags of a column edge follow the pointer anywhere in the window and end
// at the button's release.
#include "core/view_state/column_resize.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/menus/open_menus.h"

namespace vorna::ui {

void ExplorerView::press_entry(std::size_t position, const kelv::MouseDownEvent& event, Cx& cx) {
    if (rename_field) commit_inline_rename(cx);
    const kelv::Modifiers& held = event.modifiers;
    if (event.click_count >= 2) {
        dispatch({core::ScreenCommand::ActivateRow{position}}, cx);
        return;
    }
    // A plain press on a selected row keeps the selection, so that a drag
    // carries all of it.
    if (!held.shift && !held.control && position_selected(position)) return;
    dispatch({core::ScreenCommand::SelectRow{.index = position, .extend = held.shift, .toggle = held.control}}, cx);
}

bool ExplorerView::position_selected(std::size_t position) const {
    const auto tab = screen.views.find(screen.focused_tab_id());
    if (tab == screen.views.end()) return false;
    const core::View& shown = tab->second.view;
    return position < shown.entry_row_count() && shown.is_selected(shown.entry_row(position).entry->path);
}

void ExplorerView::right_press_entry(std::size_t position, kelv::Point at, Cx& cx) {
    if (rename_field) commit_inline_rename(cx);
    // A row that is not (or no longer) shown is selected alone, which the
    // reducer leaves alone; the menu then opens for what is selected.
    if (!position_selected(position)) dispatch({core::ScreenCommand::SelectRow{.index = position}}, cx);
    open_context_menu(*this, ContextMenuTarget::Items, at, cx);
}

void ExplorerView::root_mouse_up(const kelv::MouseUpEvent&, kelv::Window&, Cx& cx) {
    column_resize.column = no_column;
    const std::uint8_t resized = std::exchange(resized_column, no_column);
    if (resized == no_column) return;
    const auto column = static_cast<core::ListColumn>(resized);
    dispatch({core::ScreenCommand::SetColumnWidth{.width = screen.view_state.column_width(column), .column = column}}, cx);
}

void ExplorerView::listing_mouse_move(const kelv::MouseMoveEvent& event, kelv::Window&, Cx& cx) {
    if (column_resize.column == no_column) return;
    if (event.pressed_button != kelv::MouseButton::left) {
        column_resize.column = no_column;
        return;
    }
    const auto column = static_cast<core::ListColumn>(column_resize.column);
    const double width = core::resize_column_width(column, column_resize.start_width, event.position.x - column_resize.start_x);
    // Every move of a drag counts as a resize, one that ends at the old
    // width too: the release then stores the width the column shows.
    screen.view_state.set_column_width(column, width);
    resized_column = column_resize.column;
    cx.notify();
}

} // namespace vorna::ui
