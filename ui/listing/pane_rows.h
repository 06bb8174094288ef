// The rows of one pane read in place from its tab's listing model, by index.
// Nothing is copied per row, so a frame costs only the rows it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/screen/screen.h"

namespace vorna::ui {

class PaneRows {
public:
    PaneRows() = default; // no rows
    PaneRows(const core::Screen& screen, std::size_t pane_index);

    // Rows, group headers included; none while the tab's place is not loaded.
    std::size_t count() const { return view_ != nullptr ? view_->rows.size() : 0; }
    // The header record of a row; none for an entry row.
    const core::GroupHeaderRow* group_header(std::size_t index) const { return view_->group_header(index); }
    // The entry of a row; none for a group header.
    const core::Entry* entry(std::size_t index) const;
    // The entry-row position of a row (what selection commands take).
    std::optional<std::size_t> position(std::size_t index) const;
    // The row index of an entry-row position.
    std::size_t row_of_position(std::size_t position) const;
    std::uint32_t depth(std::size_t index) const;

    bool selected(const core::Entry& entry) const { return view_ != nullptr && view_->is_selected(entry.path); }
    bool cursor(std::size_t index) const;
    bool expanded(const core::Entry& entry) const { return view_ != nullptr && view_->is_expanded(entry.path); }
    // The item under inline rename, if any.
    const core::RenameState* rename() const { return rename_; }
    const core::View* view() const { return view_; }
    // The tab whose listing the rows are (while `view()` is set).
    std::uint64_t tab_id() const { return tab_id_; }

private:
    const core::View* view_ = nullptr;
    std::uint64_t tab_id_ = 0;
    const core::RenameState* rename_ = nullptr;
};

} // namespace vorna::ui
