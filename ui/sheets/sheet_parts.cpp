#include "ui/sheets/sheet_parts.h"

#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "uikit/fields.h"

namespace vorna::ui {

namespace {

constexpr core::TextId text_cancel = 187;
constexpr core::TextId text_close = 188;
constexpr float button_height = 28;
constexpr float field_height = 30;

} // namespace

kelv::AnyElement sheet_cancel_button(core::UiLanguage language, uikit::ClickHandler close, const uikit::Palette& palette) {
    return uikit::secondary_button({.on_click = std::move(close),
                                    .id = "dialog-cancel",
                                    .label = std::string(core::ui_text(language, text_cancel)),
                                    .height = button_height},
                                   palette);
}

kelv::AnyElement sheet_close_button(core::UiLanguage language, uikit::ClickHandler close, std::string id,
                                    const uikit::Palette& palette) {
    return uikit::secondary_button({.on_click = std::move(close),
                                    .id = std::move(id),
                                    .label = std::string(core::ui_text(language, text_close)),
                                    .height = button_height},
                                   palette);
}

kelv::AnyElement sheet_confirm_button(std::string label, bool enabled, uikit::ClickHandler confirm,
                                      const uikit::Palette& palette) {
    return uikit::primary_button({.on_click = std::move(confirm),
                                  .id = "dialog-confirm",
                                  .label = std::move(label),
                                  .height = button_height,
                                  .enabled = enabled},
                                 palette);
}

kelv::AnyElement sheet_error_line(std::string text, const uikit::Palette& palette) {
    return kelv::div().id("sheet-error").text_size(12).text_color(uikit::hsla(palette.danger)).child(kelv::text(std::move(text)));
}

std::optional<kelv::AnyElement> sheet_field(const std::optional<kelv::TextInputHandle>& input, bool focused,
                                            std::string placeholder, const uikit::Palette& palette) {
    if (!input) return std::nullopt;
    return uikit::text_field(*input, focused, std::move(placeholder), palette, field_height);
}

kelv::AnyElement labeled_sheet_field(std::string label, const std::optional<kelv::TextInputHandle>& input, bool focused,
                                     const uikit::Palette& palette) {
    auto column = kelv::div().flex_1().min_w(0).flex_col().gap(6).child(
        kelv::div().text_size(12).text_color(uikit::hsla(palette.text_secondary)).child(kelv::text(label)));
    if (auto field = sheet_field(input, focused, std::move(label), palette)) column = std::move(column).child(std::move(*field));
    return column;
}

kelv::AnyElement sheet_scrim(kelv::AnyElement card, const uikit::Palette& palette, std::string_view id) {
    auto frame = kelv::div()
                     .rounded(14)
                     .overflow_hidden()
                     .border(1)
                     .border_color(uikit::hsla(palette.border))
                     .shadow({kelv::BoxShadow{.color = kelv::hsla(0, 0, 0, 0.06f), .offset = {0, 2}, .blur_radius = 12}})
                     .child(std::move(card));
    // Assistive technology learns that a modal dialog holds the window.
    return kelv::div()
        .id(std::string(id))
        .role("dialog")
        .aria_state("modal")
        .absolute()
        .top(0)
        .left(0)
        .size_full()
        .flex()
        .items_center()
        .justify_center()
        .occlude()
        .bg(kelv::hsla(0, 0, 0, 89.f / 255.f))
        .child(std::move(frame));
}

} // namespace vorna::ui
