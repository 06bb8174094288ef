// Keys that move through the listing as it is drawn: in the icon and gallery
// grids the arrows follow the rows on screen, a page is the rows the listing
// shows, and a moved cursor is scrolled into view by the item its list draws
// it in (a grid row, or a list row counted with the group headers above it).
// The window reads the focused pane's listing between its updates.
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/grid_layout.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/listing_state.h"
#include "ui/listing/pane_rows.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

namespace {

bool is_grid(core::ViewMode mode) { return mode == core::ViewMode::icons || mode == core::ViewMode::gallery; }

std::optional<GridMove> grid_move_of(const std::string& key) {
    if (key == "up") return GridMove::up;
    if (key == "down") return GridMove::down;
    if (key == "left") return GridMove::left;
    if (key == "right") return GridMove::right;
    return std::nullopt;
}

// The grid of the focused pane as its last frame laid it out.
GridLayout focused_grid_layout(const ExplorerView& view, const core::PaneSnapshot& pane) {
    const PaneRows rows(view.screen, view.screen.workspace.active_pane);
    const std::size_t count = rows.view() != nullptr ? rows.view()->entry_row_count() : 0;
    return grid_layout(focused_pane_listing(view).listing_width, pane.settings.tile_size,
                       pane.settings.mode == core::ViewMode::gallery, count);
}

} // namespace

bool move_in_grid(ExplorerView& view, const kelv::Keystroke& keystroke, Cx& cx) {
    const kelv::Modifiers& held = keystroke.modifiers;
    const std::optional<GridMove> move = grid_move_of(keystroke.key);
    if (!move || held.control || held.alt || held.platform) return false;
    const core::PaneSnapshot pane = view.focused_pane(false);
    if (!is_grid(pane.settings.mode)) return false;
    const PaneRows rows(view.screen, view.screen.workspace.active_pane);
    if (rows.view() == nullptr || rows.view()->entry_row_count() == 0) return true;
    const GridLayout layout = focused_grid_layout(view, pane);
    const std::size_t to = grid_move(rows.view()->cursor_row_index(), layout.count, layout.columns, *move);
    if (held.shift && !rows.view()->anchor && rows.view()->cursor) {
        // The range grows from where the cursor was, as it does in the lists.
        view.dispatch({core::ScreenCommand::SelectRow{.index = *rows.view()->cursor_row_index()}}, cx);
    }
    view.dispatch({core::ScreenCommand::SelectRow{.index = to, .extend = held.shift}}, cx);
    return true;
}

std::uint64_t listing_page(const ExplorerView& view) {
    const core::PaneSnapshot pane = view.focused_pane(false);
    const std::size_t rows = focused_pane_listing(view).listing_scroll.page_rows();
    return is_grid(pane.settings.mode) ? rows * focused_grid_layout(view, pane).columns : rows;
}

void reveal_listing_row(ExplorerView& view, std::size_t row, Cx& cx) {
    const core::PaneSnapshot pane = view.focused_pane(false);
    std::size_t item = row;
    if (is_grid(pane.settings.mode)) {
        // The grid draws entries only, in rows of tiles.
        const PaneRows rows(view.screen, view.screen.workspace.active_pane);
        if (rows.view() == nullptr || row >= rows.count()) return;
        const std::optional<std::size_t> position = rows.position(row);
        if (!position) return;
        item = *position / focused_grid_layout(view, pane).columns;
    }
    listing_view_of(view, view.screen.workspace.active_pane, cx).update(cx, [item](PaneListingView& listing, PaneListingView::Cx&) {
        listing.listing_scroll.scroll_to_item(item);
    });
}

} // namespace vorna::ui
