#include "ui/listing/pane_rows.h"

namespace vorna::ui {

namespace {
constexpr std::size_t header_row = static_cast<std::size_t>(-1);
} // namespace

PaneRows::PaneRows(const core::Screen& screen, std::size_t pane_index) {
    if (pane_index >= screen.workspace.panes.size()) return;
    const core::Pane& pane = screen.workspace.panes[pane_index];
    const std::uint64_t tab_id = pane.tabs[pane.active].id;
    const auto found = screen.views.find(tab_id);
    if (found == screen.views.end() || !screen.view_is_current(tab_id)) return;
    view_ = &found->second.view;
    if (found->second.rename) rename_ = &*found->second.rename;
    cursor_ = view_->cursor_row_index();
    if (view_->entry_row_count() == view_->rows.size()) return; // no headers: rows are positions
    positions_.reserve(view_->rows.size());
    rows_.reserve(view_->entry_row_count());
    for (std::size_t i = 0; i < view_->rows.size(); ++i) {
        if (std::holds_alternative<core::EntryRow>(view_->rows[i])) {
            positions_.push_back(rows_.size());
            rows_.push_back(i);
        } else {
            positions_.push_back(header_row);
        }
    }
}

const core::Entry* PaneRows::entry(std::size_t index) const {
    const auto* row = std::get_if<core::EntryRow>(&view_->rows[index]);
    return row != nullptr ? row->entry : nullptr;
}

std::optional<std::size_t> PaneRows::position(std::size_t index) const {
    if (positions_.empty()) return index;
    if (positions_[index] == header_row) return std::nullopt;
    return positions_[index];
}

std::size_t PaneRows::row_of_position(std::size_t position) const {
    return rows_.empty() ? position : rows_.at(position);
}

std::uint32_t PaneRows::depth(std::size_t index) const {
    const auto* row = std::get_if<core::EntryRow>(&view_->rows[index]);
    return row != nullptr ? row->depth : 0;
}

bool PaneRows::cursor(std::size_t index) const {
    const std::optional<std::size_t> at = position(index);
    return at && cursor_ && *at == *cursor_;
}

} // namespace vorna::ui
