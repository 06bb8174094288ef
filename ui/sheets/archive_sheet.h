// The archive browsing sheet: one folder of an archive at a time, with crumbs
// back to the top, the entries with their sizes, and a footer to close it.
// Drawn from the window's browsing state (ui/explorer/archive_browser.h);
// nothing without one.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct Archive {
    static constexpr std::string_view name = "archive";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
