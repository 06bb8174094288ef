// The Customize Folder sheet: one row per colour label and one for none. A
// click sets the label through the store every window shares and closes the
// sheet; the current label is read again at each redraw, so a change made in
// another window shows here too. The folder is the view's `customized_folder`.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct CustomizeFolder {
    static constexpr std::string_view name = "customize-folder";
    // None while no folder is being customised.
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
