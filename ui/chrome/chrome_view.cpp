#include "ui/chrome/chrome_view.h"

#include "kelv/window/window.h"

namespace vorna::ui {

ChromeView ChromeView::make(kelv::WeakEntity<ExplorerView> explorer, kelv::FocusHandle window_focus) {
    ChromeView chrome;
    chrome.explorer = std::move(explorer);
    chrome.window_focus = std::move(window_focus);
    return chrome;
}

kelv::AnyElement ChromeView::render(kelv::Window& window, Cx& cx) {
    auto bars = kelv::div().w_full().flex_none().flex_col();
    if (std::optional<kelv::AnyElement> title_bar = render_title_bar(window, cx)) {
        bars = std::move(bars).child(std::move(*title_bar));
    }
    bars = std::move(bars).child(render_tab_strip(window, cx)).child(render_navigation_bar(window, cx));
    if (std::optional<kelv::AnyElement> command_bar = render_command_bar(window, cx)) {
        bars = std::move(bars).child(std::move(*command_bar));
    }
    return bars;
}

} // namespace vorna::ui
