// A message: a title, a detail and OK. Reports and refusals open one (at
// most one at a time; the rest wait, see ui/explorer/messages.h).
#pragma once

#include <string>

#include "kelv/element/element.h"

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct Message {
    std::string title;
    std::string detail;
    kelv::ScrollHandle detail_scroll; // a detail taller than the window scrolls

    static constexpr std::string_view name = "message";
    static constexpr bool enter_confirms = true;
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void confirm(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
