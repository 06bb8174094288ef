// The width a double press on a column's divider gives the column: its
// widest text among the title and the first rows, measured with the window's
// text system in the listing's font.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/ui_language.h"
#include "core/view_state/view_state.h"
#include "kelv/text/text_system.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/pane_rows.h"

namespace vorna::ui {

// A long folder is measured only this far: the press answers within a frame.
inline constexpr std::size_t column_fit_max_rows = 3000;
// Indentation counts up to this many levels of expanded folders.
inline constexpr std::uint32_t column_fit_max_depth = 20;

// The narrowest each column may be drawn in the window's language: the column's
// own narrowest, or wider where its header's title (with the sort mark and the
// resize handle beside it) or, for sizes, the widest size text would be cut.
ColumnMinimums column_minimums(kelv::TextSystem& text, core::UiLanguage language);

// The fitted width, rounded up to a whole pixel and kept within the column's
// limits; group headers are not measured.
double fitted_column_width(kelv::TextSystem& text, core::UiLanguage language, const PaneRows& rows,
                           core::ListColumn column, DateContext dates);

} // namespace vorna::ui
