#include "ui/sheets/file_shelf_sheet.h"

#include "ui/explorer/explorer_view.h"

namespace vorna::ui::sheet {

std::optional<kelv::AnyElement> FileShelf::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    return view.render_file_shelf(list_scroll, cx);
}

} // namespace vorna::ui::sheet
