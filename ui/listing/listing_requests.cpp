// What the panes' listings ask of the window: presses on entries select and
// open them, right presses open the menus, the details table's headers sort,
// move and size the columns, the rename field's text goes to the reducer,
// and video tiles start and steer their hover preview.
#include "core/view_state/column_resize.h"
#include "kelv/window/window.h"
#include "ui/explorer/drop.h"
#include "ui/explorer/explorer_view.h"
#include "ui/listing/column_fit.h"
#include "ui/listing/hover_preview.h"
#include "ui/listing/listing_panes.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/listing_state.h"
#include "ui/menus/open_menus.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

namespace {

// The listings made with the window: as many as a window's layouts hold.
constexpr std::size_t first_listings = 4;

using R = ListingRequest;

// A double press opens the row; a plain press on a selected row keeps the
// selection, so that a drag carries all of it; otherwise Shift extends and
// Control toggles.
void press_entry(ExplorerView& view, const R::Press& press, Cx& cx) {
    if (press.click_count >= 2) {
        view.dispatch({core::ScreenCommand::ActivateRow{press.position}}, cx);
        return;
    }
    if (!press.shift && !press.control && position_selected(view, press.position)) return;
    view.dispatch({core::ScreenCommand::SelectRow{.index = press.position, .extend = press.shift, .toggle = press.control}},
                  cx);
}

void narrow_selection(ExplorerView& view, const R::NarrowSelection& click, Cx& cx) {
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (tab == view.screen.views.end()) return;
    const core::View& shown = tab->second.view;
    if (click.position >= shown.entry_row_count() || shown.entry_row(click.position).entry()->path != click.path) return;
    if (shown.selection.size() > 1) view.dispatch({core::ScreenCommand::SelectRow{.index = click.position}}, cx);
}

void steer_hover(ExplorerView& view, const R::HoverControl& control, Cx& cx) {
    switch (control.kind) {
    case R::HoverControl::Kind::back: scrub_hover_preview(view, -10, cx); break;
    case R::HoverControl::Kind::forward: scrub_hover_preview(view, 10, cx); break;
    case R::HoverControl::Kind::open: open_from_hover_preview(view, control.path, cx); break;
    case R::HoverControl::Kind::scrub: press_hover_scrub_bar(view, control.x, cx); break;
    }
}

void set_column_width(ExplorerView& view, double width, core::ListColumn column, Cx& cx) {
    view.dispatch({core::ScreenCommand::SetColumnWidth{.width = width, .column = column}}, cx);
}

} // namespace

void make_listing_views(ExplorerView& view, Cx& cx) {
    for (std::size_t pane = 0; pane < first_listings; ++pane) listing_view_of(view, pane, cx);
}

kelv::Entity<PaneListingView> listing_view_of(ExplorerView& view, std::size_t pane, Cx& cx) {
    ListingState& listing = *view.listing;
    while (listing.panes.size() <= pane) {
        kelv::Entity<PaneListingView> child =
            cx.app().new_entity<PaneListingView>([](PaneListingView::Cx&) { return PaneListingView{}; });
        listing.requests.push_back(cx.subscribe<ListingRequest, PaneListingView>(
            child, [](ExplorerView& view, kelv::Entity<PaneListingView>, const ListingRequest& request, Cx& cx) {
                on_listing_request(view, request, cx);
            }));
        listing.panes.push_back(std::move(child));
    }
    return listing.panes[pane];
}

const PaneListingView& focused_pane_listing(const ExplorerView& view) {
    const std::vector<kelv::Entity<PaneListingView>>& panes = view.listing->panes;
    const std::size_t at = view.screen.workspace.active_pane;
    const kelv::Entity<PaneListingView>& child = at < panes.size() ? panes[at] : panes.front();
    return child.read(*child.cell()->app);
}

void on_listing_request(ExplorerView& view, const ListingRequest& request, Cx& cx) {
    std::visit(
        [&](const auto& asked) {
            using T = std::decay_t<decltype(asked)>;
            if constexpr (std::is_same_v<T, R::Press>) {
                press_entry(view, asked, cx);
            } else if constexpr (std::is_same_v<T, R::NarrowSelection>) {
                narrow_selection(view, asked, cx);
            } else if constexpr (std::is_same_v<T, R::ItemsMenu>) {
                // A row that is not (or no longer) shown is selected alone, which the
                // reducer leaves alone; the menu then opens for what is selected.
                if (!position_selected(view, asked.position)) {
                    view.dispatch({core::ScreenCommand::SelectRow{.index = asked.position}}, cx);
                }
                open_context_menu(view, ContextMenuTarget::Items, asked.at, cx);
            } else if constexpr (std::is_same_v<T, R::BackgroundMenu>) {
                // A right press on a row opened the items menu already on its way here.
                if (!std::exchange(view.menus->context_menu_opened, false)) {
                    open_context_menu(view, ContextMenuTarget::Background, asked.at, cx);
                }
            } else if constexpr (std::is_same_v<T, R::ColumnsMenu>) {
                open_context_menu(view, ContextMenuTarget::Columns, asked.at, cx);
            } else if constexpr (std::is_same_v<T, R::ToggleExpanded>) {
                view.dispatch({core::ScreenCommand::ToggleExpanded{asked.path}}, cx);
            } else if constexpr (std::is_same_v<T, R::OpenFolder>) {
                view.dispatch({core::ScreenCommand::Navigate{core::Location{core::Location::Folder{asked.path}}}}, cx);
            } else if constexpr (std::is_same_v<T, R::FocusPane>) {
                view.dispatch({core::ScreenCommand::FocusPane{asked.pane}}, cx);
            } else if constexpr (std::is_same_v<T, R::SortBy>) {
                view.dispatch({core::ScreenCommand::SortBy{asked.column}}, cx);
            } else if constexpr (std::is_same_v<T, R::MoveColumn>) {
                view.dispatch({core::ScreenCommand::MoveColumn{.to = asked.to, .column = asked.column}}, cx);
            } else if constexpr (std::is_same_v<T, R::SetColumnWidth>) {
                set_column_width(view, asked.width, asked.column, cx);
            } else if constexpr (std::is_same_v<T, R::FitColumn>) {
                const PaneRows rows(view.screen, view.screen.workspace.active_pane);
                set_column_width(view,
                                 fitted_column_width(cx.app().text_system(), view.language(), rows, asked.column,
                                                     DateContext{view.current_year, view.utc_offset_seconds}),
                                 asked.column, cx);
            } else if constexpr (std::is_same_v<T, R::DragColumnWidth>) {
                view.screen.view_state.set_column_width(asked.column, asked.width);
                cx.notify();
            } else if constexpr (std::is_same_v<T, R::EndColumnDrag>) {
                set_column_width(view, view.screen.view_state.column_width(asked.column), asked.column, cx);
            } else if constexpr (std::is_same_v<T, R::RenameText>) {
                view.dispatch({core::ScreenCommand::SetRenameText{asked.text}}, cx);
            } else if constexpr (std::is_same_v<T, R::CommitRename>) {
                view.dispatch({core::ScreenCommand::SetRenameText{asked.text}}, cx);
                view.dispatch({core::ScreenCommand::CommitRename{}}, cx);
            } else if constexpr (std::is_same_v<T, R::HoverTile>) {
                hover_thumbnail(view, asked.path, asked.modified, asked.entered, cx);
            } else if constexpr (std::is_same_v<T, R::HoverControl>) {
                steer_hover(view, asked, cx);
            } else if constexpr (std::is_same_v<T, R::Drop>) {
                drop_paths(view, asked.paths, asked.folder, asked.from_other_app, asked.control_held, cx);
            }
        },
        request.value);
}

bool position_selected(const ExplorerView& view, std::size_t position) {
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (tab == view.screen.views.end()) return false;
    const core::View& shown = tab->second.view;
    return position < shown.entry_row_count() && shown.is_selected(shown.entry_row(position).entry()->path);
}

void root_mouse_up(ExplorerView& view, const kelv::MouseUpEvent&, kelv::Window&, Cx& cx) {
    for (const kelv::Entity<PaneListingView>& child : view.listing->panes) {
        child.update(cx, [](PaneListingView& listing, PaneListingView::Cx& listing_cx) { listing.end_column_drag(listing_cx); });
    }
}

void listing_mouse_move(ExplorerView& view, const kelv::MouseMoveEvent& event, kelv::Window&, Cx& cx) {
    for (const kelv::Entity<PaneListingView>& child : view.listing->panes) {
        child.update(cx, [&](PaneListingView& listing, PaneListingView::Cx& listing_cx) {
            listing.drag_column_edge(event, listing_cx);
        });
    }
}

void drag_column_edge(ExplorerView& view, core::ListColumn column, double dx, const kelv::Window& window, Cx& cx) {
    core::ViewState& state = view.screen.view_state;
    const float start = laid_out_column_width(window, column, state);
    if (const std::optional<float> names = pinned_name_width(window, column, state)) {
        set_column_width(view, *names, core::ListColumn::name, cx);
    }
    state.set_column_width(column, core::resize_column_width(column, start, dx));
    set_column_width(view, state.column_width(column), column, cx);
}

} // namespace vorna::ui
