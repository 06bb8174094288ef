// The archive browsing sheet: one folder of an archive at a time, with crumbs
// back to the top, the entries with their sizes, and a footer to close it.
// Drawn from the window's browsing state (ui/explorer/archive_browser.h);
// nothing without one.
#pragma once

#include <string>
#include <string_view>

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct Archive {
    static constexpr std::string_view name = "archive";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

// The element id of a member's row: "arc-row-" and its path, where a "%" and
// each byte that is not part of a UTF-8 character are percent-encoded, so two
// names that are drawn alike keep rows of their own and no encoded id is
// another member's path.
std::string archive_row_id(std::string_view member_path);

} // namespace vorna::ui::sheet
