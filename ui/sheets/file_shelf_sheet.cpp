#include "ui/sheets/file_shelf_sheet.h"

#include "ui/explorer/explorer_view.h"
#include "ui/shelf/file_shelf.h"

namespace vorna::ui::sheet {

std::optional<kelv::AnyElement> FileShelf::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    return render_file_shelf(view, list_scroll, cx);
}

} // namespace vorna::ui::sheet
