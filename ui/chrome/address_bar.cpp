#include "ui/chrome/address_bar.h"

#include <cstdio>

#include "base/utf8.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/element/text_input.h"
#include "kelv/window/window.h"
#include "platform/app_env/clipboard_text.h"
#include "uikit/buttons.h"
#include "uikit/file_icon.h"
#include "uikit/frames.h"
#include "uikit/icons.h"
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/command_menus.h"
#include "ui/chrome/place_labels.h"

namespace vorna::ui {

namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        char32_t c = 0;
        const std::size_t length = base::decode_utf8(text, start, c);
        if (length == 0 || !is_unicode_space(c)) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        const std::size_t previous = base::previous_char_boundary(text, end);
        char32_t c = 0;
        if (base::decode_utf8(text, previous, c) == 0 || !is_unicode_space(c)) break;
        end = previous;
    }
    return text.substr(start, end - start);
}

} // namespace

std::string expand_typed_path(std::string_view typed, std::optional<std::string_view> home) {
    const std::string_view text = trim_unicode_space(typed);
    if (home && text.starts_with('~') && (text.size() == 1 || text[1] == '/' || text[1] == '\\')) {
        return std::string(*home) + std::string(text.substr(1));
    }
    return std::string(text);
}

void ChromeView::edit_address(const std::optional<std::string>& folder, kelv::Window& window, Cx& cx) {
    if (!address_input) {
        address_input.emplace();
        address_input->on_submit([weak = cx.weak_entity()](const std::string&, kelv::Window& window, kelv::App& app) {
            weak.update(app, [&](ChromeView& view, Cx& cx) { view.submit_address(window, cx); });
        });
        address_input->on_focus_change([weak = cx.weak_entity()](bool focused, kelv::Window&, kelv::App& app) {
            if (focused) return;
            // Leaving the field drops what was typed.
            weak.update(app, [](ChromeView& view, Cx& cx) {
                if (!view.address_editing) return;
                view.address_editing = false;
                cx.notify();
            });
        });
    }
    address_editing = true;
    // A place that is no folder (the Trash, Shared) has no path to start
    // from: the field opens empty, for a path to be typed.
    address_input->set_text(folder.value_or(std::string()));
    address_input->select_all();
    address_input->focus_handle().focus(window);
    cx.notify();
}

void ChromeView::submit_address(kelv::Window& window, Cx& cx) {
    if (!address_input) return;
    const std::string path = expand_typed_path(address_input->text(), home_dir());
    if (address_editing) {
        address_editing = false;
        window_focus.focus(window);
        cx.notify();
    }
    if (!path.empty()) ask({ChromeRequest::Dispatch{{core::ScreenCommand::Navigate{core::Location{core::Location::Folder{path}}}}}}, cx);
}

kelv::AnyElement ChromeView::render_address_bar(kelv::Window& window, Cx& cx) {
    const core::PaneSnapshot& pane = inputs.pane;
    const uikit::Palette& palette = inputs.palette;
    const core::UiLanguage lang = language();
    if (address_editing && address_input) {
        auto row = kelv::div()
                       .w_full()
                       .flex_row()
                       .items_center()
                       .gap(6)
                       .on_key_down(cx.listener<kelv::KeyDownEvent>(
                           [](ChromeView& view, const kelv::KeyDownEvent& event, kelv::Window& window, Cx& cx) {
                               if (event.keystroke.key != "escape") return;
                               if (view.address_editing) {
                                   view.address_editing = false;
                                   view.window_focus.focus(window);
                                   cx.notify();
                               }
                               window.stop_propagation();
                           }))
                       .child(uikit::folder_glyph(palette, std::nullopt, 16))
                       .child(kelv::div().flex_1().min_w(0).text_size(12.5f).child(
                           kelv::text_input(*address_input)
                               .id("address:input")
                               .show_escapes()
                               .w_full()
                               .placeholder(std::string(core::ui_text(lang, core::text::folder_path)))));
        return kelv::div().id("address").flex_1().min_w(155).child(
            uikit::input_frame(true, 32.f, palette, std::move(row)));
    }

    const auto* folder = std::get_if<core::Location::Folder>(&pane.location.place);
    const std::optional<std::string> home = home_dir();
    const std::size_t n = folder != nullptr ? pane.hierarchy.size() : 0;

    kelv::AnyElement leading = kelv::div();
    if (folder == nullptr) {
        leading = uikit::icon("folder", 16, palette.text_secondary);
    } else if (n < 2) {
        leading = uikit::folder_glyph(palette, std::nullopt, 16);
    } else {
        auto button = uikit::clickable(kelv::div()
                                           .id("address:ancestors")
                                           .h(24)
                                           .px(4)
                                           .flex_row()
                                           .items_center()
                                           .gap(3)
                                           .rounded(6)
                                           .hover([hover = uikit::hsla(palette.hover)](kelv::Style& s) { s.background = hover; })
                                           .child(uikit::folder_glyph(palette, std::nullopt, 16))
                                           .child(uikit::icon("chevron-down", 7, palette.text_faint)),
                                       std::string(core::ui_text(lang, core::text::folder_path)), true,
                                       uikit::click_handler([weak = cx.weak_entity()](const kelv::ClickEvent&,
                                                                                      kelv::Window& window, kelv::App& app) {
                                           weak.update(app, [&](ChromeView& view, Cx& cx) {
                                               view.toggle_command_menu(CommandMenu::ancestors, window, cx);
                                           });
                                       }));
        leading = render_command_menu(CommandMenu::ancestors, std::move(button), 250, window, cx);
    }

    const std::optional<std::string> folder_path = folder != nullptr ? std::optional(folder->path) : std::nullopt;
    auto start_editing = cx.listener<kelv::ClickEvent>(
        [folder_path](ChromeView& view, const kelv::ClickEvent&, kelv::Window& window, Cx& cx) {
            view.edit_address(folder_path, window, cx);
        });
    // Laid out from the right, so that a deep folder loses the crumbs nearest the root.
    auto crumbs = kelv::div()
                      .flex_1()
                      .min_w(0)
                      .h(kelv::relative(1))
                      .flex_row_reverse()
                      .items_center()
                      .overflow_hidden()
                      .child(kelv::div()
                                 .id("address:blank")
                                 .flex_1()
                                 .min_w(12)
                                 .h(kelv::relative(1))
                                 .cursor(kelv::CursorStyle::ibeam)
                                 .on_click(start_editing));
    if (folder == nullptr) {
        crumbs = std::move(crumbs).child(kelv::div()
                                             .flex_none()
                                             .px(6)
                                             .whitespace_nowrap()
                                             .text_size(13)
                                             .font_weight(kelv::FontWeight::semibold)
                                             .text_color(uikit::hsla(palette.text))
                                             .child(kelv::text(location_title(lang, pane.location, home))));
    }
    for (std::size_t k = n; k-- > 0;) {
        if (k != n - 1) {
            crumbs = std::move(crumbs).child(
                kelv::div().flex_none().px(1).child(uikit::icon("chevron-right", 8.5f, palette.text_faint)));
        }
        const std::string& path = pane.hierarchy[k];
        std::string label = folder_display_name(lang, path, home);
        const bool current = k == n - 1;
        auto crumb = kelv::div()
                         .id("crumb:" + std::to_string(k))
                         .flex_none()
                         .px(6)
                         .h(24)
                         .flex_row()
                         .items_center()
                         .rounded(6)
                         .whitespace_nowrap()
                         .hover([hover = uikit::hsla(palette.hover)](kelv::Style& s) { s.background = hover; })
                         .child(kelv::div()
                                    .text_size(13)
                                    .font_weight(current ? kelv::FontWeight::semibold : kelv::FontWeight::normal)
                                    .text_color(uikit::hsla(current ? palette.text : palette.text_secondary))
                                    .child(kelv::text(label)));
        std::string name =
            current ? core::fill_placeholders(core::ui_text(lang, core::text::edit_folder_path), {{"label", label}})
                    : label;
        uikit::ClickHandler on_click =
            current ? uikit::click_handler([weak = cx.weak_entity(), folder_path](const kelv::ClickEvent&,
                                                                                  kelv::Window& window, kelv::App& app) {
                          weak.update(app, [&](ChromeView& view, Cx& cx) { view.edit_address(folder_path, window, cx); });
                      })
                    : uikit::click_handler([weak = cx.weak_entity(), path](const kelv::ClickEvent&, kelv::Window&,
                                                                           kelv::App& app) {
                          weak.update(app, [&](ChromeView& view, Cx& cx) {
                              view.ask({ChromeRequest::Dispatch{
                                           {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{path}}}}}},
                                       cx);
                          });
                      });
        crumbs = std::move(crumbs).child(uikit::clickable(std::move(crumb), std::move(name), true, std::move(on_click)));
    }

    auto field = kelv::div()
                     .id("address")
                     .role("group")
                     .aria_label(std::string(core::ui_text(lang, core::text::address)))
                     .flex_1()
                     .min_w(155)
                     .h(32)
                     .pl(10)
                     .pr(4)
                     .flex_row()
                     .items_center()
                     .gap(6)
                     .rounded(9)
                     .bg(uikit::hsla(palette.field))
                     .border(1)
                     .border_color(uikit::hsla(palette.border))
                     .child(std::move(leading))
                     .child(std::move(crumbs));
    if (folder != nullptr) {
        field = std::move(field).child(uikit::icon_button(
            {.on_click = uikit::click_handler([path = folder->path](const kelv::ClickEvent&, kelv::Window&, kelv::App&) {
                 if (auto copied = platform::copy_text_to_clipboard(path); !copied) {
                     std::fprintf(stderr, "경로를 복사할 수 없음: %s\n", copied.error().c_str());
                 }
             }),
             .icon = "copy",
             .id = "address:copy",
             .label = std::string(core::ui_text(lang, core::text::copy_path)),
             .width = 26,
             .height = 24,
             .icon_size = 12},
            palette));
    }
    return field;
}

} // namespace vorna::ui
