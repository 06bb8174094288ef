// What the listing shows of one entry: the text of a details cell, the
// column titles and order, and the entry's icon.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/entry/entry.h"
#include "core/text/ui_language.h"
#include "core/view_state/view_state.h"
#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::ui {

// What dates are shown against: this year's dates show the time instead of the year.
struct DateContext {
    std::int64_t current_year = 1970;
    std::int64_t utc_offset = 0; // seconds east of UTC
};

// The text of one details cell; empty when the entry has no value there. The
// further dates, version and description the entry lacks come from the
// item's cached details; the tags column has no text of the entry's own.
std::string column_cell_text(core::UiLanguage language, const core::Entry& entry, core::ListColumn column,
                             DateContext dates);

// The text of a tags cell: the names in stored order joined with ", ", a
// colour tag under its colour's name in the language.
std::string tags_cell_text(core::UiLanguage language, std::span<const std::string> tags);

// The header title of a column.
std::string column_title(core::UiLanguage language, core::ListColumn column);

// The visible columns in display order with the name column first.
std::vector<core::ListColumn> details_column_order(const std::vector<core::ListColumn>& visible);

// A details cell at its column's width: a column the user sized keeps its
// width; every other column starts at its narrowest and grows up to its
// default width, the names taking what the others leave of the row, at every
// layout: the frame that first shows a pane, or a pane of a new width, already
// has them. A column that does not fit at its narrowest is left off the row
// (the header and rows are uikit::fitting_row), the last columns first; only
// the names always stay. Once the user has sized a
// column, the table is never narrower than every column at its width or its
// narrowest, and scrolls sideways instead.
// The narrowest each column may be drawn, by column (made by column_minimums).
struct ColumnMinimums {
    std::array<float, static_cast<std::size_t>(core::ListColumn::tags) + 1> widths{};
    float operator[](core::ListColumn column) const { return widths[static_cast<std::size_t>(column)]; }
};

// `narrowest` is the column's narrowest in the window's language (column_minimums).
kelv::Div sized_column_cell(kelv::Div cell, core::ListColumn column, const core::ViewState& state, float narrowest);

// The narrowest the table can be: the names at their narrowest, or, once a
// column has a width of its own, every column at its width or narrowest.
float narrowest_table_width(const std::vector<core::ListColumn>& columns, const core::ViewState& state,
                            const ColumnMinimums& narrowest);

// An entry's title as drawn: its display name when it has one, else its
// name, with control characters and bidi steering shown as escapes.
std::string entry_title(const core::Entry& entry);

// The entry's icon at `size` px: its kind glyph, a folder in its colour label,
// with a dot for each of its colour tags (at most three) at the lower right.
kelv::AnyElement entry_icon_element(const core::Entry& entry, const uikit::Palette& palette, float size,
                                    std::span<const std::string> tags = {});

// The dots and text of a details row's tags cell.
kelv::AnyElement tags_cell_element(core::UiLanguage language, std::span<const std::string> tags,
                                   const uikit::Palette& palette);

} // namespace vorna::ui
