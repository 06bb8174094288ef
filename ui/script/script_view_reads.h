// What the checks of an "expect" step read of the window's chrome, sidebar
// and listing beyond the workspace snapshot. The reads stand here together
// so that moving one of these fields to another view is one edit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kelv/app/app.h"
#include "kelv/window/window.h"
#include "ui/chrome/command_bar_labels.h"
#include "ui/explorer/explorer_view.h"
#include "ui/menus/context_menu.h"

namespace vorna::ui {

// The details list's sideways scrolling: how far it is scrolled and how far it can be.
struct HorizontalScroll {
    double position = 0;
    double largest = 0;
};
HorizontalScroll details_horizontal_scroll(const ExplorerView& view);

// The width with which the details list last drew the column's header; 0
// when the last frame drew no such header.
double drawn_column_width(const kelv::Window& window, core::ListColumn column);

// The labels of the sidebar's rows as last drawn, tag rows left out; none
// while the sidebar is reduced to its strip.
std::vector<std::string> shown_sidebar_labels(const ExplorerView& view, const kelv::App& app);

// The command bar's labels for `pane` as the bar shows them at its last width.
CommandBarLabels command_bar_labels(const ExplorerView& view, const core::PaneSnapshot& pane, const kelv::App& app);

// Whether the search field searches file contents.
bool content_search_mode(const ExplorerView& view);

// The open context menu, if any.
const std::optional<ContextMenu>& open_context_menu_of(const ExplorerView& view);

// Where the focused pane last drew the cursor row (else the first selected row).
std::optional<kelv::Bounds> focused_row_bounds(const ExplorerView& view, const kelv::Window& window);

} // namespace vorna::ui
