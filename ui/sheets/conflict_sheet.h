// The question a copy or move asks when names are taken in the destination.
// Nothing is ever overwritten: the held operation runs skipping the taken
// names or keeping both items under numbered names, or is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/transfers/file_operation.h"
#include "kelv/layout/element_tree.h"
#include "platform/core_os/item_status.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

namespace sheet {

struct NameConflict {
    std::vector<std::string> names; // the clashing sources
    core::FileOperation operation;  // held until the user answers
    std::optional<std::uint64_t> cut_entry; // the ledger entry of the pasted cut it moves
    // The first clash's two items as they were read off the window thread when
    // the question was asked; none where nothing could be read.
    std::optional<platform::ItemStatus> existing;
    std::optional<platform::ItemStatus> incoming;
    kelv::ScrollHandle names_scroll; // the list of every clashing name

    static constexpr std::string_view name = "name-conflict";
    static constexpr bool enter_confirms = true; // keeps both
    // None for an operation that is neither a copy nor a move.
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
    // Cancelled: the operation is dropped with the cut entries it held.
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

} // namespace sheet

// Closes the open conflict sheet and runs its operation with the choice.
void answer_name_conflict(ExplorerView& view, core::ConflictChoice choice, SheetCx& cx);

} // namespace vorna::ui
