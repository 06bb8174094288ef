// The text fields of the open sheet: made, filled and focused when a sheet
// opens, from what its kind asks for, and read by its card and its confirm.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kelv/element/text_input.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui {

// Makes the fields the view's open sheet asks for in the view's slots (a
// sheet without fields leaves them as they are), selects the first one's
// text as the sheet says and focuses it in the view's window.
void open_sheet_fields(ExplorerView& view, SheetCx& cx);

// Where the first selection of a renamed item's name ends: the end of its
// stem; the whole name for a folder, a name without a dot, or a hidden name.
std::size_t rename_selection_end(std::string_view name, bool is_folder);

// The field's text; the empty text without a field.
std::string input_text(const std::optional<kelv::TextInputHandle>& input);

} // namespace vorna::ui
