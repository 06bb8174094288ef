// The window's root element. It carries the "Explorer" key context and the
// view's key listener. From the top: the title bar (when the program draws
// the window's frame), the tab strip, then the body, where the navigation
// bar, the panes, the sidebar and the status bar take their regions as they
// are built; the sheet overlay draws the sheet held in the view.
#include "kelv/element/media.h"
#include "kelv/paint/color.h"
#include "kelv/window/window.h"
#include "ui/explorer/app_actions.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

namespace {

const kelv::Hsla notice_background = kelv::rgb(0x24292F);
const kelv::Hsla notice_text = kelv::rgb(0xFFFFFF);

} // namespace

kelv::AnyElement ExplorerView::render(kelv::Window& window, Cx& cx) {
    ++render_count;
    window_id = window.id();
    open_waiting_message(cx);

    // A revealed item scrolls into view once its folder has loaded.
    if (scroll_to_selection) {
        const auto tab_view = screen.views.find(screen.focused_tab_id());
        if (tab_view == screen.views.end() || !tab_view->second.loading) {
            scroll_to_selection = false;
            const core::PaneSnapshot pane = focused_pane();
            for (std::size_t row = 0; row < pane.rows.size(); ++row) {
                if (pane.rows[row].selected && std::holds_alternative<core::Entry>(pane.rows[row].row)) {
                    listing_scroll.scroll_to_item(row);
                    break;
                }
            }
        }
    }

    const core::PaneSnapshot pane = focused_pane();
    auto body = kelv::div().id("explorer-body").flex_1().min_h(kelv::px(0)).w_full().flex_row();
    auto root = kelv::div()
                    .id("explorer")
                    .role("group")
                    .key_context("Explorer")
                    .track_focus(focus_handle)
                    .size_full()
                    .flex_col()
                    .relative_position()
                    .overflow_hidden()
                    .bg(uikit::hsla(palette.background))
                    .text_color(uikit::hsla(palette.text))
                    .on_key_down(cx.listener(&ExplorerView::on_key_down))
                    .on_action<actions::AppCommand>(cx.listener<actions::AppCommand>(
                        [](ExplorerView& view, const actions::AppCommand& command, kelv::Window& window, Cx& cx) {
                            view.dispatch_app_command(command.id, window, cx);
                        }));
    if (std::optional<kelv::AnyElement> title_bar = render_title_bar(window, cx)) root = std::move(root).child(std::move(*title_bar));
    root = std::move(root).child(render_tab_strip(pane, window, cx)).child(std::move(body));
    if (notice) {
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
                                         .child(kelv::text(*notice)));
    }
    return root;
}

} // namespace vorna::ui
