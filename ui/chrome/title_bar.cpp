#include "ui/chrome/title_bar.h"

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "uikit/buttons.h"
#include "ui/chrome/chrome_view.h"

namespace vorna::ui {

bool program_draws_frame(kelv::Window& window) {
    return window.platform_window().window_decorations().kind == kelv::WindowDecorations::Kind::client;
}

kelv::Div window_control_button(const uikit::Palette& palette, std::string id, std::string glyph, std::string label,
                                bool close, const kelv::FocusHandle& focus) {
    const kelv::Hsla hover = uikit::hsla(close ? palette.danger : palette.pressed);
    return kelv::div()
        .id(std::move(id))
        .role("button")
        .aria_label(std::move(label))
        .track_focus(focus)
        .tab_stop()
        .cursor_pointer()
        .w(40)
        .h(kelv::relative(1))
        .flex_none()
        .flex()
        .items_center()
        .justify_center()
        .text_color(uikit::hsla(palette.text))
        .hover([hover](kelv::Style& s) { s.background = hover; })
        .focus_style([bg = uikit::hsla(palette.pressed), outline = uikit::hsla(palette.accent)](kelv::Style& s) {
            s.background = bg;
            s.border_widths = kelv::Edges<float>::all(1);
            s.border_color = outline;
        })
        // A press on a button is the button's: the title bar under it neither moves nor maximises.
        .on_mouse_down(kelv::MouseButton::left,
                       [](const kelv::MouseDownEvent&, kelv::Window& window, kelv::App&) { window.stop_propagation(); })
        .child(kelv::text(std::move(glyph)));
}

kelv::AnyElement ChromeView::render_app_menu_button(bool in_title_bar, kelv::Window& window, Cx& cx) {
    const uikit::Palette& palette = inputs.palette;
    std::string label(core::ui_text(language(), core::text::main_menu));
    const bool open = open_menu == CommandMenu::app;
    const uikit::ClickHandler toggle =
        uikit::click_handler([weak = cx.weak_entity()](const kelv::ClickEvent&, kelv::Window& window, kelv::App& app) {
            weak.update(app,
                        [&](ChromeView& view, Cx& cx) { view.toggle_command_menu(CommandMenu::app, window, cx); });
        });
    kelv::Div button =
        in_title_bar
            ? window_control_button(palette, "app-menu", "\u2630", std::move(label), false, app_menu_focus)
                  .h(34)
                  .on_click([toggle](const kelv::ClickEvent& event, kelv::Window& window, kelv::App& app) {
                      (*toggle)(event, window, app);
                  })
            : uikit::clickable(kelv::div()
                                   .id("app-menu")
                                   .w(32)
                                   .h(32)
                                   .flex_none()
                                   .flex()
                                   .items_center()
                                   .justify_center()
                                   .rounded(8)
                                   .text_size(16)
                                   .text_color(uikit::hsla(open ? palette.accent : palette.text))
                                   .bg(uikit::hsla(open ? palette.accent_soft : palette.surface))
                                   .hover([hover = uikit::hsla(palette.hover)](kelv::Style& s) {
                                       s.background = hover;
                                   })
                                   .child(kelv::text("\u2630")),
                               std::move(label), true, toggle);
    return render_command_menu(CommandMenu::app, std::move(button), 220, window, cx);
}

std::optional<kelv::AnyElement> ChromeView::render_title_bar(kelv::Window& window, Cx& cx) {
    if (!program_draws_frame(window)) return std::nullopt;
    const uikit::Palette& palette = inputs.palette;
    kelv::PlatformWindow& platform_window = window.platform_window();
    const kelv::WindowControls controls = platform_window.window_controls();
    const core::UiLanguage lang = language();
    auto text = [lang](core::TextId id) { return std::string(core::ui_text(lang, id)); };

    auto buttons = kelv::div().h(kelv::relative(1)).flex_row().flex_none().child(
        render_app_menu_button(true, window, cx));
    if (controls.minimize) {
        buttons = std::move(buttons).child(
            window_control_button(palette, "csd-min", "\u2013", text(core::text::minimize), false, window_button_focus[0])
                .on_click([](const kelv::ClickEvent&, kelv::Window& w, kelv::App&) { w.platform_window().minimize(); }));
    }
    if (controls.maximize) {
        buttons = std::move(buttons).child(
            window_control_button(palette, "csd-max", "\u25A1", text(core::text::maximize), false, window_button_focus[1])
                .on_click([](const kelv::ClickEvent&, kelv::Window& w, kelv::App&) { w.platform_window().zoom(); }));
    }
    buttons = std::move(buttons).child(
        window_control_button(palette, "csd-close", "\u00D7", text(core::text::close), true, window_button_focus[2])
            .on_click([](const kelv::ClickEvent&, kelv::Window& w, kelv::App& app) {
                // Removed once this click's dispatch is over: the window's tree is in use.
                const kelv::WindowId id = w.id();
                app.foreground_executor()
                    .spawn([&app, id]() -> kelv::Task<void> {
                        app.close_window(id);
                        co_return;
                    })
                    .detach();
            }));

    return kelv::div()
        .id("csd-titlebar")
        .w_full()
        .h(34)
        .flex_none()
        .flex_row()
        .items_center()
        .bg(uikit::hsla(palette.chrome))
        .border_b(1)
        .border_color(uikit::hsla(palette.separator))
        .text_color(uikit::hsla(palette.text))
        .on_mouse_down(kelv::MouseButton::left,
                       [](const kelv::MouseDownEvent& event, kelv::Window& w, kelv::App&) {
                           if (event.click_count >= 2) {
                               w.platform_window().zoom();
                           } else {
                               w.platform_window().start_window_move();
                           }
                       })
        .child(kelv::div().flex_1().min_w(0).px(12).overflow_hidden().child(kelv::text(text(core::text::vorna_explorer))))
        .child(std::move(buttons));
}

} // namespace vorna::ui
