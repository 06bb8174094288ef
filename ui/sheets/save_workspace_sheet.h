// Save Workspace: the window's arrangement saved under a typed name. A
// refused name keeps the sheet open with the reason under the field and
// the typed text in place.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct SaveWorkspace {
    static constexpr std::string_view name = "save-workspace";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
