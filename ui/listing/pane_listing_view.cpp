// A pane's listing as its window shows it. The focused pane draws its place
// in the view mode the place has; the others draw a short plain list and
// take the focus on a press. A pane that has nothing to list says why: the
// place is empty, could not be read, or is still loading.
#include "ui/listing/pane_listing_view.h"

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "core/view_state/column_resize.h"
#include "kelv/window/window.h"
#include "ui/listing/listing_panes.h"
#include "uikit/empty_state.h"

namespace vorna::ui {

namespace {

bool is_trash(const core::PaneSnapshot& pane) { return std::holds_alternative<core::Location::Trash>(pane.location.place); }

} // namespace

kelv::AnyElement PaneListingView::render(kelv::Window& window, ListingCx& cx) {
    const PaneRows& rows = inputs.rows;
    if (rename_field &&
        (!inputs.focused || rows.rename() == nullptr || rows.rename()->path != rename_field->path)) {
        // The rename ended (Escape, committed, or the pane lost the focus):
        // the keys go back to the listing.
        rename_field.reset();
        inputs.focus.focus(window);
    }
    if (!inputs.focused) return render_inactive_pane(*this, cx);
    const core::PaneSnapshot& pane = inputs.pane;
    const core::UiLanguage lang = inputs.language;
    kelv::AnyElement body;
    if (pane.error) {
        body = uikit::empty_state("circle-x", std::string(core::ui_text(lang, core::text::cannot_open_folder)), *pane.error,
                                  inputs.palette);
    } else if (rows.count() == 0 && (pane.waiting || pane.loading)) {
        body = kelv::div().id("listing-loading").flex_1();
    } else if (rows.count() == 0 && pane.settings.mode != core::ViewMode::columns) {
        body = uikit::empty_state(is_trash(pane) ? "trash-2" : "folder-open",
                                  std::string(core::ui_text(lang, is_trash(pane) ? core::text::trash_is_empty
                                                                                 : core::text::folder_is_empty)),
                                  std::nullopt, inputs.palette);
    } else {
        switch (pane.settings.mode) {
        case core::ViewMode::details:
        case core::ViewMode::grouped: body = render_file_table(*this, window, cx); break;
        case core::ViewMode::list: body = render_simple_list(*this, cx); break;
        case core::ViewMode::icons: body = render_tile_grid(*this, false, cx); break;
        case core::ViewMode::gallery: body = render_tile_grid(*this, true, cx); break;
        case core::ViewMode::columns: body = render_column_view(*this, window, cx); break;
        }
    }
    // A right press on a row asked for the items menu already; the window
    // then leaves this one unopened.
    auto background_menu = cx.listener<kelv::MouseDownEvent>(
        [](PaneListingView&, const kelv::MouseDownEvent& e, kelv::Window&, ListingCx& cx) {
            cx.emit(ListingRequest{ListingRequest::BackgroundMenu{e.position}});
        });
    return kelv::div()
        .id("listing-background")
        .flex_1()
        .min_h(0)
        .w_full()
        .flex()
        .flex_col()
        .on_mouse_down(kelv::MouseButton::right, std::move(background_menu))
        .child(std::move(body));
}

void PaneListingView::drag_column_edge(const kelv::MouseMoveEvent& event, ListingCx& cx) {
    if (column_resize.column == no_column) return;
    if (event.pressed_button != kelv::MouseButton::left) {
        column_resize.column = no_column;
        return;
    }
    const auto column = static_cast<core::ListColumn>(column_resize.column);
    const double width = core::resize_column_width(column, column_resize.start_width, event.position.x - column_resize.start_x);
    // Every move of a drag counts as a resize, one that ends at the old
    // width too: the release then stores the width the column shows.
    resized_column = column_resize.column;
    cx.emit(ListingRequest{ListingRequest::DragColumnWidth{.width = width, .column = column}});
}

void PaneListingView::end_column_drag(ListingCx& cx) {
    column_resize.column = no_column;
    const std::uint8_t resized = std::exchange(resized_column, no_column);
    if (resized == no_column) return;
    cx.emit(ListingRequest{ListingRequest::EndColumnDrag{static_cast<core::ListColumn>(resized)}});
}

kelv::Div listing_drop_target(kelv::Div element, kelv::WeakEntity<PaneListingView> listing, std::string folder,
                              kelv::Hsla highlight) {
    return attach_drop_target(std::move(element), highlight,
                              [listing = std::move(listing), folder = std::move(folder)](
                                  const std::vector<std::string>& paths, bool from_other_app, bool control_held,
                                  kelv::App& app) {
                                  listing.update(app, [&](PaneListingView&, ListingCx& cx) {
                                      cx.emit(ListingRequest{ListingRequest::Drop{.paths = paths,
                                                                                  .folder = folder,
                                                                                  .from_other_app = from_other_app,
                                                                                  .control_held = control_held}});
                                  });
                              });
}

void PaneListingView::commit_rename(ListingCx& cx) {
    if (!rename_field) return;
    std::string text = rename_field->input.text();
    rename_field.reset();
    cx.emit(ListingRequest{ListingRequest::CommitRename{std::move(text)}});
}

} // namespace vorna::ui
