// Pointer input of the listing: presses on entries select and open them;
// drags of a column edge follow the pointer anywhere in the window and end
// at the button's release.
#include "core/view_state/column_resize.h"
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

void ExplorerView::press_entry(std::size_t position, const kelv::MouseDownEvent& event, Cx& cx) {
    if (rename_field) commit_inline_rename(cx);
    const kelv::Modifiers& held = event.modifiers;
    if (event.click_count >= 2 && !held.shift && !held.control) {
        dispatch({core::ScreenCommand::ActivateRow{position}}, cx);
        return;
    }
    if (keeps_selection_for_drag(position, event)) return;
    dispatch({core::ScreenCommand::SelectRow{.index = position, .extend = held.shift, .toggle = held.control}}, cx);
}

void ExplorerView::right_press_entry(std::size_t position, kelv::Point at, Cx& cx) {
    if (rename_field) commit_inline_rename(cx);
    const auto tab = screen.views.find(screen.focused_tab_id());
    if (tab == screen.views.end() || position >= tab->second.view.entry_row_count()) return;
    if (!tab->second.view.is_selected(tab->second.view.entry_row(position).entry->path)) {
        dispatch({core::ScreenCommand::SelectRow{.index = position}}, cx);
    }
    open_context_menu(ContextMenuTarget::Items, at, cx);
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
