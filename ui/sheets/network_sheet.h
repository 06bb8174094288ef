// Network: the computers a search of the local network found, or what the
// search says instead; a row connects to its computer. Draws the window's
// remote model (ui/explorer/remote_connect.h); closing it ends the search
// and drops the result of a request still running.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct NetworkComputers {
    static constexpr std::string_view name = "network-computers";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
