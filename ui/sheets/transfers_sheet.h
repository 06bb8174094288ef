// The Transfer Queue sheet: the rows of the process's transfer hub, with the
// answers to a name conflict, moving a waiting row to the front, cancelling
// it, and pausing or resuming the queue. It keeps no state of its own: each
// draw reads a fresh snapshot of the hub, and each button calls a hub
// operation, which redraws every window.
#pragma once

#include "kelv/layout/element_tree.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct Transfers {
    kelv::ScrollHandle list_scroll;

    static constexpr std::string_view name = "transfers";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

// The rows the sheet lists, at most this many; the rest are not shown.
inline constexpr std::size_t shown_transfer_rows = 40;

} // namespace vorna::ui::sheet
