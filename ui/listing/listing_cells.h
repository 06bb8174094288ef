// What the listing shows of one entry: the text of a details cell, the
// column titles and order, and the entry's icon.
#pragma once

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

// A details column's cell (header or row) at the column's width. The name
// column without a width of its own starts at its default width and takes
// what the other columns leave of the table, up to the largest width, at
// every layout: the frame that first shows a pane, or a pane of a new width,
// already has the names filling it. In a pane narrower than the columns, every
// column without a width of its own gives way (the names twice as fast as the
// rest) down to its floor, so that the whole table fits the pane; only columns
// the user sized keep their width and can make the table scroll sideways.
kelv::Div sized_column_cell(kelv::Div cell, core::ListColumn column, const core::ViewState& state);

// How narrow a column without a width of its own may get for the table to fit its pane.
float column_fit_floor(core::ListColumn column);

// The narrowest the table's columns can be: the sized ones at their widths, the others at their floors.
float narrowest_columns_width(const std::vector<core::ListColumn>& columns, const core::ViewState& state);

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
