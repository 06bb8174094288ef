// Typing a path where the desktop's chooser cannot be reached (no portal, as
// in a plain window-manager session): the one-field name card, whose path
// must name a folder, or a file, before it is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct TypePath {
    enum class Kind : std::uint8_t { folder, file };
    Kind kind = Kind::folder; // what the path must name
    std::string prompt;       // what the chooser would have asked
    // Runs with the folder or file once the path names one; the sheet is closed by then.
    std::function<void(ExplorerView&, const std::vector<std::string>&, SheetCx&)> chosen;

    static constexpr std::string_view name = "type-path";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    // Checks the path off the window's thread; nothing of the kind there
    // keeps the sheet open with the reason.
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
