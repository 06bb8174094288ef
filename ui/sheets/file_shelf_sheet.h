// The File Shelf sheet; the shelf and its card are the view's (ui/shelf).
#pragma once

#include "kelv/layout/element_tree.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct FileShelf {
    kelv::ScrollHandle list_scroll; // the shelf's items

    static constexpr std::string_view name = "file-shelf";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
