// The panes under the chrome: each pane's frame (a drop target for its
// folder), the Trash's bar, and the pane's listing (pane_listing_view.h),
// handed its inputs just before it is embedded. While the window shows the
// storage view or a search of the focused pane's folder, the focused pane
// shows that view in place of its listing.
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/window/window.h"
#include "ui/explorer/drag_items.h"
#include "ui/explorer/search_player.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/listing_state.h"
#include "ui/search/search_requests.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/trash_actions.h"
#include "ui/listing/pane_rows.h"
#include "ui/search/search_view.h"
#include "ui/sheets/delete_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/storage/storage_view.h"
#include "uikit/buttons.h"
#include "uikit/frames.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

namespace {

bool is_trash(const core::PaneSnapshot& pane) { return std::holds_alternative<core::Location::Trash>(pane.location.place); }

// What a pane's listing reads of the window for one frame.
PaneListingView::Inputs listing_inputs(const ExplorerView& view, std::size_t index, const core::PaneSnapshot& focused) {
    const bool is_focused = index == view.screen.workspace.active_pane;
    return {.pane_index = index,
            .focused = is_focused,
            .pane = is_focused ? focused : core::PaneSnapshot{},
            .rows = PaneRows(view.screen, index),
            .view_state = &view.screen.view_state,
            .language = view.language(),
            .palette = view.palette,
            .dates = DateContext{view.current_year, view.utc_offset_seconds},
            .tags = view.effects->listing_tags,
            .hover = view.hover_preview_state,
            .frame = view.render_count,
            .focus = view.focus_handle,
            .fs = view.services.fs};
}

kelv::AnyElement pane_listing(ExplorerView& view, std::size_t index, const core::PaneSnapshot& focused, Cx& cx) {
    kelv::Entity<PaneListingView> child = listing_view_of(view, index, cx);
    child.update(cx, [&](PaneListingView& listing, PaneListingView::Cx&) {
        listing.inputs = listing_inputs(view, index, focused);
    });
    // The embedded view expands in place into the listing's own tree, so its
    // element ids (and the accessibility names made from them) are the ones
    // the listing gives, under the pane's frame as before.
    return kelv::view(child);
}

std::vector<kelv::AnyElement> render_panes(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window,
                                           ExplorerView::Cx& cx);

} // namespace

kelv::AnyElement render_listing(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window& window, ExplorerView::Cx& cx) {
    const core::PaneLayout layout = view.screen.workspace.layout;
    auto area = kelv::div().id("panes").flex_1().min_w(0).min_h(0).h_full().flex();
    if (layout.kind == core::PaneLayout::grid && view.screen.workspace.panes.size() > 2) {
        // Two by two: two rows of two panes.
        std::vector<kelv::AnyElement> panes = render_panes(view, pane, window, cx);
        auto top = kelv::div().flex_1().min_h(0).w_full().flex().flex_row();
        auto bottom = kelv::div().flex_1().min_h(0).w_full().flex().flex_row();
        for (std::size_t i = 0; i < panes.size(); ++i) {
            if (i < 2) {
                top = std::move(top).child(std::move(panes[i]));
            } else {
                bottom = std::move(bottom).child(std::move(panes[i]));
            }
        }
        return std::move(area).flex_col().child(std::move(top)).child(std::move(bottom));
    }
    area = core::is_rows_layout(layout) ? std::move(area).flex_col() : std::move(area).flex_row();
    return std::move(area).children_from(render_panes(view, pane, window, cx));
}

namespace {

std::vector<kelv::AnyElement> render_panes(ExplorerView& view, const core::PaneSnapshot& pane, kelv::Window&, ExplorerView::Cx& cx) {
    const core::UiLanguage lang = view.language();
    std::vector<kelv::AnyElement> panes;
    const std::size_t count = view.screen.workspace.panes.size();
    for (std::size_t index = 0; index < count; ++index) {
        auto frame = kelv::div().id(kelv::ElementId("pane", index)).flex_1().min_w(0).min_h(0).flex().flex_col();
        if (const core::Pane& shown = view.screen.workspace.panes[index]; !shown.tabs.empty()) {
            const core::Tab& tab = shown.tabs[std::min<std::size_t>(shown.active, shown.tabs.size() - 1)];
            frame = attach_pane_drop_target(std::move(frame), cx.weak_entity(), tab.current(), uikit::hsla(view.palette.accent_soft));
        }
        if (index > 0) {
            frame = core::is_rows_layout(view.screen.workspace.layout) ? std::move(frame).border_t(1) : std::move(frame).border_l(1);
            frame = std::move(frame).border_color(uikit::hsla(view.palette.separator));
        }
        if (index != view.screen.workspace.active_pane) {
            panes.push_back(std::move(frame).child(pane_listing(view, index, pane, cx)));
            continue;
        }

        if (is_trash(pane)) {
            const std::vector<std::string> selected = view.screen.active_tab_snapshot();
            const bool has_entries = pane.entry_count > 0;
            auto banner = kelv::div()
                              .id("trash-banner")
                              .flex()
                              .flex_row()
                              .items_center()
                              .gap(8)
                              .px(16)
                              .py(8)
                              .flex_none()
                              .bg(uikit::hsla(view.palette.surface))
                              .border_b(1)
                              .border_color(uikit::hsla(view.palette.separator))
                              .child(kelv::div().flex_1())
                              .child(uikit::secondary_button(
                                  {.on_click = uikit::click_handler([weak = cx.weak_entity(), selected](
                                                                        const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                                       weak.update(app, [&](ExplorerView& view, Cx& cx) { restore_from_trash(view, selected, cx); });
                                   }),
                                   .id = "trash-restore",
                                   .label = std::string(core::ui_text(lang, core::text::restore)),
                                   .height = 28,
                                   .enabled = !selected.empty()},
                                  view.palette))
                              .child(uikit::secondary_button(
                                  {.on_click = uikit::click_handler([weak = cx.weak_entity(), selected](
                                                                        const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                                       weak.update(app, [&](ExplorerView& view, Cx& cx) { confirm_delete_permanently(view, selected, cx); });
                                   }),
                                   .id = "trash-purge",
                                   .label = std::string(core::ui_text(lang, core::text::delete_permanently)),
                                   .height = 28,
                                   .enabled = !selected.empty()},
                                  view.palette))
                              .child(uikit::secondary_button(
                                  {.on_click = uikit::click_handler(
                                       [weak = cx.weak_entity()](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                                           weak.update(app, [&](ExplorerView& view, Cx& cx) {
                                               open_sheet(view, Sheet{sheet::EmptyTrash{}}, cx);
                                           });
                                       }),
                                   .id = "trash-empty",
                                   .label = std::string(core::ui_text(lang, core::text::empty_trash)),
                                   .height = 28,
                                   .enabled = has_entries,
                                   .danger = true},
                                  view.palette));
            frame = std::move(frame).child(std::move(banner));
        }

        if (search_shown(view, cx.app())) {
            frame = std::move(frame).child(kelv::view(view.search_view));
            if (std::optional<kelv::AnyElement> player = render_search_player(view, cx)) frame = std::move(frame).child(std::move(*player));
            panes.push_back(std::move(frame));
            continue;
        }
        if (storage_view_folder(view, pane)) {
            panes.push_back(std::move(frame).child(kelv::view(view.storage)));
            continue;
        }
        panes.push_back(std::move(frame).child(pane_listing(view, index, pane, cx)));
    }
    return panes;
}

} // namespace

} // namespace vorna::ui
