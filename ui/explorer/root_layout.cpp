// The window's root element. It carries the "Explorer" key context and the
// view's key listener. From the top: the chrome (the title bar when the
// program draws the window's frame, the tab strip, the navigation bar, the
// command bar), a divider, then the body: the sidebar and the main column, whose content
// row holds the panes and ends with the status bar. The overlay layers come
// last so that they are painted over everything.
#include "kelv/element/media.h"
#include "kelv/paint/color.h"
#include "kelv/window/window.h"
#include "ui/chrome/chrome_requests.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/explorer/drag_items.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/info_panel/info_panel_requests.h"
#include "ui/listing/hover_preview.h"
#include "ui/listing/listing_requests.h"
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/command_bar_labels.h"
#include "ui/chrome/status_bar.h"
#include "ui/explorer/app_actions.h"
#include "ui/explorer/dispatch.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/keyboard.h"
#include "ui/search/search_view.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/sidebar/sidebar_view.h"
#include "ui/storage/storage_view.h"
#include "uikit/frames.h"

namespace vorna::ui {

namespace {

const kelv::Hsla notice_background = kelv::rgb(0x24292F);
const kelv::Hsla notice_text = kelv::rgb(0xFFFFFF);

// What the sidebar reads of the window; handed over before every frame, so
// the sidebar follows the focused pane without reading the window itself.
SidebarView::Inputs sidebar_inputs(const ExplorerView& view, const core::PaneSnapshot& pane) {
    return {.language = view.language(),
            .palette = view.palette,
            .location = pane.location,
            .show_hidden = pane.show_hidden,
            .favorites = view.favorite_paths,
            .home = view.home_folder,
            .custom_tags = view.recent_custom_tags,
            .collapsed = view.sidebar_collapsed,
            .width = view.sidebar_width,
            .hidden = view.sidebar_hidden};
}

// What the chrome reads of the window, handed over the same way.
ChromeView::Inputs chrome_inputs(const ExplorerView& view, const core::PaneSnapshot& pane, kelv::App& app) {
    return {.palette = view.palette,
            .pane = pane,
            .active_pane = view.screen.workspace.active_pane,
            .menus = command_menu_inputs(view),
            .search = view.search_state,
            // While a held start-up is followed by the question's task, that
            // task moves it on: the bar asking at every frame would redraw
            // the window without end.
            .startup_prompts_done = view.startup_prompts_done || view.start_up_prompts->following_access_question,
            .sidebar_hidden = view.sidebar_hidden,
            .info_panel_visible = view.info_panel_visible,
            .command_bar_hidden = view.command_bar_hidden,
            .can_paste = paste_finds_items(view, app),
            // What a trash keeps is not moved to the Trash again.
            .can_trash = view.services.trash != nullptr && !view.screen.shows_trash_storage(),
            .copy_target = copy_target_folder(view.screen.workspace)};
}

} // namespace

kelv::AnyElement ExplorerView::render(kelv::Window& window, Cx& cx) {
    ++render_count;
    window_id = window.id();

    // A revealed item scrolls into view once its folder has loaded.
    if (scroll_to_selection) {
        const auto tab_view = screen.views.find(screen.focused_tab_id());
        if (tab_view == screen.views.end() || !tab_view->second.loading) {
            scroll_to_selection = false;
            // The first selected row, read in place from the model.
            const core::View* listing = tab_view != screen.views.end() && screen.view_is_current(tab_view->first)
                                            ? &tab_view->second.view
                                            : nullptr;
            for (std::size_t i = 0; listing != nullptr && i < listing->entry_row_count(); ++i) {
                if (listing->selection.empty()) break;
                if (listing->selection.contains(listing->row_keys()[i])) {
                    reveal_listing_row(*this, listing->row_of_position(i), cx);
                    break;
                }
            }
        }
    }

    // The bars read counts, never rows; the listing reads its rows from the model.
    const core::PaneSnapshot pane = focused_pane(false);
    sidebar.update(cx, [&](SidebarView& child, SidebarView::Cx&) { child.inputs = sidebar_inputs(*this, pane); });
    ChromeView::Inputs chrome_now = chrome_inputs(*this, pane, cx.app());
    chrome.update(cx, [&](ChromeView& child, ChromeView::Cx&) { child.inputs = std::move(chrome_now); });
    status_bar.update(cx, [&](StatusBarView& child, StatusBarView::Cx&) {
        child.inputs = {.language = language(),
                        .palette = palette,
                        .pane = pane,
                        .storage_view = storage_view,
                        .index_line = index_status_line_of(cx.app(), language())};
    });
    storage.update(cx, [&](StorageView& child, StorageView::Cx& child_cx) {
        child.follow({.language = language(), .palette = palette, .folder = storage_view_folder(*this, pane)}, child_cx);
    });
    const std::optional<std::string> index_line = index_status_line_of(cx.app(), language());
    search_view.update(cx, [&](SearchView& child, SearchView::Cx& child_cx) {
        child.inputs = {.language = language(), .palette = palette, .home = home_folder, .index_line = index_line};
        // Leaving the searched folder ends its search.
        if (child.folder() && child.folder() != focused_folder()) child.drop(child_cx);
        search_state.running = child.results && child.results->running();
    });
    const kelv::WeakEntity<SidebarView> weak_sidebar = sidebar.downgrade();
    auto content = kelv::div().id("explorer-content").flex_1().min_w(0).min_h(0).flex_row().child(render_listing(*this, pane, window, cx));
    if (std::optional<kelv::AnyElement> info = render_info_panel(*this, pane, cx)) content = std::move(content).child(std::move(*info));
    auto main_column = kelv::div()
                           .id("explorer-main")
                           .flex_1()
                           .min_w(0)
                           .h_full()
                           .flex_col()
                           .child(std::move(content))
                           .child(uikit::divider(palette))
                           .child(kelv::view(status_bar));
    auto body = kelv::div()
                    .id("explorer-body")
                    .flex_1()
                    .min_h(kelv::px(0))
                    .w_full()
                    .flex_row()
                    .child(kelv::view(sidebar))
                    .child(kelv::div().w(1).h_full().flex_none().bg(uikit::hsla(palette.separator)))
                    .child(std::move(main_column));
    auto root = kelv::div()
                    .id("explorer")
                    .role("group")
                    .key_context("Explorer")
                    .track_focus(focus_handle)
                    // The listing's keys arrive here: a tab stop, so that Tab
                    // from the last field comes back to the listing.
                    .tab_stop()
                    .size_full()
                    .flex_col()
                    .relative_position()
                    .overflow_hidden()
                    .bg(uikit::hsla(palette.background))
                    .text_color(uikit::hsla(palette.text))
                    .on_key_down(cx.listener<kelv::KeyDownEvent>(&on_key_down))
                    .on_mouse_move(cx.listener<kelv::MouseMoveEvent>(&listing_mouse_move))
                    .on_mouse_up(kelv::MouseButton::left, cx.listener<kelv::MouseUpEvent>(&root_mouse_up))
                    // The sidebar's width drag goes on over the rest of the window.
                    .on_mouse_move([weak_sidebar](const kelv::MouseMoveEvent& e, kelv::Window& window, kelv::App& app) {
                        weak_sidebar.update(
                            app, [&](SidebarView& child, SidebarView::Cx& cx) { child.drag_width(e, window, cx); });
                    })
                    .on_mouse_up(kelv::MouseButton::left,
                                 [weak_sidebar](const kelv::MouseUpEvent& e, kelv::Window& window, kelv::App& app) {
                                     weak_sidebar.update(app, [&](SidebarView& child, SidebarView::Cx& cx) {
                                         child.end_drag(e, window, cx);
                                     });
                                 })
                    .on_mouse_up(kelv::MouseButton::left, cx.listener<kelv::MouseUpEvent>(&end_drag_gesture))
                    // A drag on a video tile's scrub bar goes on over the rest of the window.
                    .on_mouse_move(cx.listener<kelv::MouseMoveEvent>(
                        [](ExplorerView& view, const kelv::MouseMoveEvent& e, kelv::Window&, Cx& cx) {
                            hover_scrub_root_move(view, e, cx);
                        }))
                    .on_mouse_up(kelv::MouseButton::left, cx.listener<kelv::MouseUpEvent>(
                        [](ExplorerView& view, const kelv::MouseUpEvent&, kelv::Window&, Cx& cx) {
                            hover_scrub_root_release(view, cx);
                        }))
                    .capture_any_mouse_down(cx.listener<kelv::MouseDownEvent>(
                        [](ExplorerView& view, const kelv::MouseDownEvent&, kelv::Window&, Cx& cx) { press_in_window(view, cx); }))
                    .on_drag_move<DraggedItems>([weak = cx.weak_entity()](const DraggedItems& items,
                                                                          const kelv::DragMoveEvent& e,
                                                                          kelv::Window& window, kelv::App& app) {
                        weak.update(app, [&](ExplorerView& view, Cx& cx) { drag_out_move(view, items, e, window, cx); });
                    })
                    .on_drag_out_ended(cx.listener<kelv::DragOutEnded>(&drag_out_ended))
                    .on_action<actions::AppCommand>(cx.listener<actions::AppCommand>(
                        [](ExplorerView& view, const actions::AppCommand& command, kelv::Window& window, Cx& cx) {
                            dispatch_app_command(view, command.id, window, cx);
                        }));
    root = std::move(root).child(kelv::view(chrome)).child(uikit::divider(palette)).child(std::move(body));
    if (sheets->notice) {
        root = std::move(root).child(kelv::div()
                                         .id("notice")
                                         .absolute()
                                         .bottom(kelv::px(44))
                                         .left(kelv::px(16))
                                         .px(kelv::px(12))
                                         .py(kelv::px(6))
                                         .rounded(6)
                                         .bg(notice_background)
                                         .text_color(notice_text)
                                         .child(kelv::text(*sheets->notice)));
    }
    for (kelv::AnyElement& layer : render_overlay_layers(*this, window, cx)) root = std::move(root).child(std::move(layer));
    return root;
}

} // namespace vorna::ui
