#include "ui/sheets/stand_in_sheets.h"

#include "ui/explorer/explorer_view.h"

namespace vorna::ui::sheet {

void SimilarFiles::confirm(ExplorerView& view, SheetCx& cx) const { view.close_sheet(cx); }

} // namespace vorna::ui::sheet
