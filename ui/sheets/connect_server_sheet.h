// Connect to Server: a server address typed or picked from the recent
// servers, a user name and password once the server asks for them, and the
// network volumes already mounted. The sheet draws the window's remote model
// (ui/explorer/remote_connect.h) and keeps nothing of its own; closing it
// drops the result of an attempt still running.
#pragma once

#include "ui/sheets/sheet.h"

namespace vorna::ui::sheet {

struct ConnectToServer {
    static constexpr std::string_view name = "connect-to-server";
    std::optional<kelv::AnyElement> card(ExplorerView& view, kelv::Window& window, SheetCx& cx) const;
    // The address, the user name and the masked password.
    std::vector<SheetFieldSpec> fields(const ExplorerView& view) const;
    // Connect, and Enter in any of the fields.
    void confirm(ExplorerView& view, SheetCx& cx) const;
    void on_close(ExplorerView& view, SheetCx& cx) const;
};

} // namespace vorna::ui::sheet
