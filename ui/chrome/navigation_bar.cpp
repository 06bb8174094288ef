// The row under the tab strip: Back/Forward, Up/Reload, the address bar and
// the search box with its search-mode button. It acts on the focused pane;
// the chrome keeps the fields and their texts as last seen, the window the
// search itself. Until searches run, the search field filters the focused
// tab's listing.
#include <utility>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/element/text_input.h"
#include "kelv/window/window.h"
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/command_menus.h"
#include "ui/chrome/place_labels.h"
#include "ui/chrome/title_bar.h"
#include "uikit/buttons.h"
#include "uikit/frames.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

kelv::AnyElement nav_button(const uikit::Palette& palette, std::string id, std::string icon, std::string tooltip,
                            bool enabled, core::ScreenCommand command, kelv::WeakEntity<ChromeView> weak) {
    return uikit::icon_button(
        {.on_click = uikit::click_handler([weak, command](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
             weak.update(
                 app, [&](ChromeView& view, ChromeView::Cx& cx) { view.ask({ChromeRequest::Dispatch{command}}, cx); });
         }),
         .icon = std::move(icon),
         .id = std::move(id),
         .label = std::move(tooltip),
         .width = 28,
         .height = 26,
         .icon_size = 14,
         .enabled = enabled},
        palette);
}

} // namespace

void ChromeView::make_search_field(Cx& cx) {
    search_input.emplace();
    search_input->on_change([weak = cx.weak_entity()](const std::string& text, kelv::Window&, kelv::App& app) {
        weak.update(app, [&](ChromeView& view, Cx& cx) {
            if (text == view.search_text) return;
            view.search_text = text;
            view.ask({ChromeRequest::SearchText{text}}, cx);
        });
    });
    search_input->on_focus_change([weak = cx.weak_entity()](bool focused, kelv::Window&, kelv::App& app) {
        weak.update(app, [&](ChromeView& view, Cx& cx) {
            view.search_focused = focused;
            cx.notify();
        });
    });
}

void ChromeView::refresh_search_field(std::string placeholder, const std::optional<std::string>& text, Cx& cx) {
    if (text && search_input) {
        if (*text != search_text) search_text = *text;
        search_input->set_text(*text);
    }
    if (!search_input) make_search_field(cx);
    search_placeholder = std::move(placeholder);
    cx.notify();
}

void ChromeView::focus_search_field(kelv::Window& window) {
    if (!search_input) return;
    search_input->focus_handle().focus(window);
    search_input->select_all();
}

void ChromeView::clear_search(Cx& cx) {
    if (search_input) {
        search_text.clear();
        search_input->set_text("");
    }
    cx.notify();
    ask({ChromeRequest::ClearSearch{}}, cx);
}

kelv::AnyElement ChromeView::render_navigation_bar(kelv::Window& window, Cx& cx) {
    const core::PaneSnapshot& pane = inputs.pane;
    const uikit::Palette& palette = inputs.palette;
    const bool content_search = inputs.menus.content_search;
    const core::UiLanguage lang = language();
    const auto text_of = [lang](core::TextId id) { return std::string(core::ui_text(lang, id)); };
    std::string placeholder = search_field_placeholder(lang, pane.location, home_dir(), content_search);
    // Another tab's filter shows in the field (the filter is kept per tab);
    // only places that are no folder filter their list with the field's text.
    std::optional<std::string> filter;
    const bool folder_pane = std::holds_alternative<core::Location::Folder>(pane.location.place);
    if (search_input && !folder_pane && pane.filter != search_text && !search_focused) filter = pane.filter;
    // The first render makes the field with its placeholder itself, so that
    // the window's first frame shows them; the window still takes its part
    // below when it has one (the start-up steps, a text to put in).
    if (!search_input) {
        make_search_field(cx);
        search_placeholder = placeholder;
    }
    SearchState search = inputs.search;
    if (filter) search.pending_field_text = filter;
    const auto* folder = std::get_if<core::Location::Folder>(&pane.location.place);
    const bool out_of_step = search_field_out_of_step(
        {.field_exists = search_input.has_value(),
         .placeholder_changed = placeholder != search_placeholder,
         .pane_folder = folder != nullptr ? std::optional<std::string_view>(folder->path) : std::nullopt,
         .startup_prompts_done = inputs.startup_prompts_done},
        search);
    // The field is brought in step once this render is done; the next render
    // shows it. (Not from a paint step: a frame that repaints nothing around
    // the bar would never run it.)
    if (out_of_step) {
        cx.app()
            .foreground_executor()
            .spawn([weak = cx.weak_entity(), app = &cx.app(), placeholder, filter]() -> kelv::Task<void> {
                weak.update(*app, [&](ChromeView& view, Cx& cx) {
                    view.ask({ChromeRequest::RefreshSearchField{placeholder, filter}}, cx);
                });
                co_return;
            })
            .detach();
    }

    const kelv::WeakEntity<ChromeView> weak = cx.weak_entity();
    std::vector<kelv::AnyElement> history;
    history.push_back(nav_button(palette, "nav:back", "chevron-left", text_of(core::text::back), pane.can_go_back,
                                 {core::ScreenCommand::GoBack{}}, weak));
    history.push_back(nav_button(palette, "nav:forward", "chevron-right", text_of(core::text::forward),
                                 pane.can_go_forward, {core::ScreenCommand::GoForward{}}, weak));
    std::vector<kelv::AnyElement> places;
    places.push_back(nav_button(palette, "nav:up", "arrow-up", text_of(core::text::enclosing_folder), pane.has_parent,
                                {core::ScreenCommand::GoUp{}}, weak));
    places.push_back(nav_button(palette, "nav:reload", "rotate-cw", text_of(core::text::reload), true,
                                {core::ScreenCommand::Refresh{}}, weak));

    // The search-mode button.
    std::string mode = text_of(content_search ? core::text::content_search_mode : core::text::name_search_mode);
    std::string mode_label =
        text_of(content_search ? core::text::search_mode_content_label : core::text::search_mode_name_label);
    if (std::optional<std::string> kinds = search_kind_label(lang, inputs.menus.kind_filter)) {
        mode += ", " + *kinds;
        mode_label += ", " + *kinds;
    }
    const bool open = open_menu == CommandMenu::search_mode;
    const uikit::Rgba mode_color = open ? palette.accent : palette.text_secondary;
    auto scope = uikit::clickable(
        kelv::div()
            .id("search:scope")
            .h(22)
            .px(7)
            .flex_none()
            .flex_row()
            .items_center()
            .gap(3)
            .rounded(6)
            .whitespace_nowrap()
            .text_size(11)
            .font_weight(kelv::FontWeight::semibold)
            .bg(uikit::hsla(open ? palette.accent_soft : palette.hover))
            .text_color(uikit::hsla(mode_color))
            .child(kelv::text(mode))
            .child(uikit::icon("chevron-down", 7, mode_color)),
        mode_label, true, uikit::click_handler([weak](const kelv::ClickEvent&, kelv::Window& window, kelv::App& app) {
            weak.update(
                app, [&](ChromeView& view, Cx& cx) { view.toggle_command_menu(CommandMenu::search_mode, window, cx); });
        }));

    auto input_area = kelv::div().flex_1().min_w(0);
    if (search_input) {
        input_area =
            std::move(input_area)
                .child(kelv::text_input(*search_input).id("search:input").w_full().placeholder(search_placeholder));
    }
    // Ids keep the row's controls the same elements while the focus ring
    // comes and goes around them.
    auto row = kelv::div()
                   .id("search:row")
                   .w_full()
                   .mr(-5)
                   .flex_row()
                   .items_center()
                   .gap(7)
                   .child(uikit::icon("search", 13, search_focused ? palette.accent : palette.text_faint))
                   .child(std::move(input_area));
    if (!pane.filter.empty() || !search_text.empty()) {
        row = std::move(row).child(uikit::clickable(
            kelv::div().id("search:clear").flex_none().child(uikit::icon("circle-x", 12, palette.text_faint)),
            text_of(core::text::clear_search), true,
            uikit::click_handler([weak](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                weak.update(app, [](ChromeView& view, Cx& cx) { view.clear_search(cx); });
            })));
    }
    row = std::move(row).child(render_command_menu(CommandMenu::search_mode, std::move(scope), 210, window, cx));
    auto search_box = kelv::div().id("search").w(310).min_w(190).max_w(340).flex_grow(0).flex_shrink().child(
        uikit::input_frame(search_focused, 32.f, palette, std::move(row)));

    return kelv::div()
        .id("navigation")
        .role("toolbar")
        .aria_label(text_of(core::text::navigation))
        .relative_position()
        .w_full()
        .h(48)
        .flex_none()
        .px(12)
        .flex_row()
        .items_center()
        .gap(8)
        .bg(uikit::hsla(palette.surface))
        .child(uikit::segmented_button_group(std::move(history), palette, 32))
        .child(uikit::segmented_button_group(std::move(places), palette, 32))
        .child(render_address_bar(window, cx))
        .child(std::move(search_box))
        .child(program_draws_frame(window) ? kelv::AnyElement() : render_app_menu_button(false, window, cx));
}

} // namespace vorna::ui
