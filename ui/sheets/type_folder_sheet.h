// Typing a folder's path where the desktop's folder chooser cannot be
// reached (no portal, as in a plain window-manager session): the one-field
// name card, whose path must name a folder before it is taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct TypeFolder {
    std::string prompt; // what the chooser would have asked
    // Runs with the folder once the path names one; the sheet is closed by then.
    std::function<void(ExplorerView&, const std::vector<std::string>&, SheetCx&)> chosen;

    static constexpr std::string_view name = "type-folder";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    // Checks the path off the window's thread; no folder there keeps the
    // sheet open with the reason.
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
