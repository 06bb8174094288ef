// The default-file-manager question: accepting registers the program for
// folders; however it closes, the record notes that the user was asked.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct Confirm {
    static constexpr std::string_view name = "confirm";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
