// The checks of an "expect" step on what the window says: its language, the
// texts on screen, the open context menu, and the localised names and
// messages the program makes (the default archive name, the favourites
// error, alias names, the Trash's messages).
#pragma once

#include <string>
#include <vector>

#include "ui/script/expect_dispatch.h"

namespace vorna::ui {

// What the focused part of the window shows, read from the view's state in
// a fixed order: the pane's title, the search field's placeholder, the item
// count, the sidebar's row labels (tag rows left out, none while the sidebar
// is reduced to its strip), the details column headers, then for each row a
// group label or the item's non-empty cells in column order. Tab titles,
// the address and status bars, sheets and menus add nothing.
std::vector<std::string> screen_texts(const ExplorerView& view, const kelv::App& app);

CheckFailure check_text_menu_and_names(const CheckInput& input, CheckDetails& details);

} // namespace vorna::ui
