// The window's side of its chrome and status bar: it makes both children
// and carries out what they ask; the bars themselves are ChromeView and
// StatusBarView.
#pragma once

#include <cstdint>

#include "ui/chrome/chrome_request.h"
#include "ui/chrome/command_menus.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

void make_chrome(ExplorerView& view, ExplorerView::Cx& cx);
void on_chrome_request(ExplorerView& view, const ChromeRequest& request, ExplorerView::Cx& cx);
// The chrome's open dropdown menu and its command bar's width as last laid out.
CommandMenu open_command_menu(const ExplorerView& view, const kelv::App& app);
std::int32_t command_bar_width(const ExplorerView& view, const kelv::App& app);
CommandMenuInputs command_menu_inputs(const ExplorerView& view);

} // namespace vorna::ui
