// The text fields of the sheets: which fields a sheet asks for, what they
// start with, and how much of the first one is selected when it opens.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ui_language.h"
#include "kelv/element/text_input.h"
#include "ui/explorer/sheets.h"

namespace vorna::ui {

struct SheetFieldSpec {
    std::string initial;
    std::string placeholder;
    bool masked = false;
};

// The fields of the sheet, in slot order; none for sheets that ask for no text
// (or whose fields another part of the program builds).
std::vector<SheetFieldSpec> sheet_field_specs(const Sheet& sheet, core::UiLanguage language);

// Where the first selection of a renamed item's name ends: the end of its
// stem; the whole name for a folder, a name without a dot, or a hidden name.
std::size_t rename_selection_end(std::string_view name, bool is_folder);

// A status query following links; one that fails counts as not a folder.
bool is_folder(const std::string& path);

// The field's text; the empty text without a field.
std::string input_text(const std::optional<kelv::TextInputHandle>& input);

} // namespace vorna::ui
