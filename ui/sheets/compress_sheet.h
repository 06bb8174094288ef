// Compress: the name of a new ZIP archive of some items, made beside them.
// The field proposes the single item's name or the word for an archive; a
// blank name, or one holding "/" or "\", cannot be confirmed.
#pragma once

#include <string>
#include <vector>

#include "core/text/ui_language.h"
#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct Compress {
    std::vector<std::string> items;
    std::string destination;

    static constexpr std::string_view name = "compress";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

// Not blank, and neither "/" nor "\" in it.
bool acceptable_archive_name(std::string_view name);
// "{n} items, location: {place}": the destination's name, or the whole path of a root.
std::string compress_sheet_message(core::UiLanguage language, std::size_t items, const std::string& destination);

} // namespace vorna::ui::sheet
