#include "ui/listing/pane_rows.h"

#include <algorithm>

namespace vorna::ui {

PaneRows::PaneRows(const core::Screen& screen, std::size_t pane_index) {
    if (pane_index >= screen.workspace.panes.size()) return;
    const core::Pane& pane = screen.workspace.panes[pane_index];
    const std::uint64_t tab_id = pane.tabs[pane.active].id;
    const auto found = screen.views.find(tab_id);
    if (found == screen.views.end() || !screen.view_is_current(tab_id)) return;
    view_ = &found->second.view;
    tab_id_ = tab_id;
    if (found->second.rename) rename_ = &*found->second.rename;
}

const core::Entry* PaneRows::entry(std::size_t index) const {
    const core::EntryRow* row = view_->rows[index].entry_row();
    return row != nullptr ? row->entry() : nullptr;
}

std::optional<std::size_t> PaneRows::position(std::size_t index) const { return view_->position_of_row(index); }

std::size_t PaneRows::row_of_position(std::size_t position) const { return view_->row_of_position(position); }

std::uint32_t PaneRows::depth(std::size_t index) const {
    const core::EntryRow* row = view_->rows[index].entry_row();
    return row != nullptr ? row->depth() : 0;
}

bool PaneRows::cursor(std::size_t index) const {
    if (!view_->cursor) return false;
    const std::optional<std::size_t> at = position(index);
    return at && view_->row_keys()[*at] == *view_->cursor;
}

} // namespace vorna::ui
