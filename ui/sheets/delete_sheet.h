// Delete Permanently (items chosen in the Trash, or items the Trash could
// not take because their volume has none), a move off a volume without a
// Trash and Empty Trash share one card. The card deletes nothing: confirming closes it first and the
// deletion runs in the background; what failed is reported afterwards.
// Enter never confirms a deletion: only the button does.
#pragma once

#include <string>
#include <vector>

#include "core/transfers/transfer_queue.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct DeletePermanently {
    std::vector<std::string> paths;
    // Set for items the Trash could not take (their volume has none): they
    // are deleted where they lie, each only while it is still the item refused.
    std::vector<core::NoTrashItem> in_place;

    static constexpr std::string_view name = "delete-permanently";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

// A move whose originals no Trash can take (their volume has none) asks
// before anything is copied: confirmed, it runs and deletes each original
// for good once its copy is in place; cancelled, nothing happens.
struct MoveWithoutTrash {
    core::FileOperation operation;
    std::size_t without_trash = 0; // how many of its items no Trash can take

    static constexpr std::string_view name = "move-without-trash";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
    // Cancelled: the move is dropped with the cut entries it held.
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

struct EmptyTrash {
    static constexpr std::string_view name = "empty-trash";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
