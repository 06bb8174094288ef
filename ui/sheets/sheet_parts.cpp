#include "ui/sheets/sheet_parts.h"

#include "core/naming/white_space.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/explorer_view.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"
#include "uikit/fields.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

constexpr float button_height = 28;
constexpr float field_height = 30;

} // namespace

uikit::ClickHandler close_sheet_click(SheetCx& cx) {
    return view_click(cx.weak_entity(), [](ExplorerView& v, SheetCx& cx) { close_sheet(v, cx); });
}

uikit::ClickHandler confirm_sheet_click(SheetCx& cx) {
    return view_click(cx.weak_entity(), [](ExplorerView& v, SheetCx& cx) { confirm_sheet(v, cx); });
}

kelv::AnyElement sheet_cancel_button(core::UiLanguage language, uikit::ClickHandler close, const uikit::Palette& palette) {
    return uikit::secondary_button({.on_click = std::move(close),
                                    .id = "dialog-cancel",
                                    .label = std::string(core::ui_text(language, core::text::cancel)),
                                    .height = button_height},
                                   palette);
}

kelv::AnyElement sheet_close_button(core::UiLanguage language, uikit::ClickHandler close, std::string_view id,
                                    const uikit::Palette& palette) {
    return uikit::secondary_button({.on_click = std::move(close),
                                    .id = std::string(id),
                                    .label = std::string(core::ui_text(language, core::text::close)),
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

kelv::Div dialog_message_line(std::string text, uikit::Rgba color) {
    // Read out by assistive technology, which otherwise would not hear why a name is refused.
    return kelv::div().role("note").aria_label(text).text_size(12).text_color(uikit::hsla(color)).child(
        kelv::text(std::move(text)));
}

kelv::Div sheet_error_line(std::string text, const uikit::Palette& palette) {
    return dialog_message_line(std::move(text), palette.danger).id("sheet-error");
}

std::optional<kelv::Div> name_problem_message(core::UiLanguage language, core::RenameStatus status, uikit::Rgba color) {
    if (status == core::RenameStatus::Usable) return std::nullopt;
    return dialog_message_line(core::RenameOutcome::invalid({status}).render(language), color);
}

kelv::Div extension_change_notice(core::UiLanguage language, uikit::Rgba color) {
    return dialog_message_line(std::string(core::ui_text(language, core::text::extension_change_warning)), color);
}

kelv::AnyElement numbering_check(uikit::Rgba color) { return uikit::icon("check", 11, color); }

std::optional<kelv::AnyElement> sheet_field(const std::optional<kelv::TextInputHandle>& input, bool focused,
                                            std::string placeholder, const uikit::Palette& palette, float height) {
    if (!input) return std::nullopt;
    return uikit::text_field(*input, focused, std::move(placeholder), palette, height);
}

namespace {

std::optional<kelv::AnyElement> name_field(const ExplorerView& view, kelv::Window& window, core::TextId placeholder,
                                           float height) {
    const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0];
    const bool focused = input && input->focus_handle().is_focused(window);
    return sheet_field(input, focused, std::string(core::ui_text(view.language(), placeholder)), view.palette, height);
}

} // namespace

std::optional<kelv::AnyElement> folder_name_field(const ExplorerView& view, kelv::Window& window) {
    return name_field(view, window, core::text::folder_name, 32);
}

std::optional<kelv::AnyElement> workspace_name_field(const ExplorerView& view, kelv::Window& window) {
    return name_field(view, window, core::text::workspace_name, 32);
}

std::optional<kelv::AnyElement> new_name_field(const ExplorerView& view, kelv::Window& window) {
    return name_field(view, window, core::text::new_name, 34);
}

kelv::AnyElement labeled_sheet_field(std::string label, const std::optional<kelv::TextInputHandle>& input, bool focused,
                                     const uikit::Palette& palette) {
    auto caption = kelv::div().text_size(12).font_weight(kelv::FontWeight::medium).text_color(
        uikit::hsla(palette.text_secondary));
    auto column = kelv::div().flex_1().min_w(0).flex_col().gap(6).child(std::move(caption).child(kelv::text(label)));
    if (auto field = sheet_field(input, focused, std::move(label), palette, field_height)) {
        column = std::move(column).child(std::move(*field));
    }
    return column;
}

kelv::AnyElement one_field_card(ExplorerView& view, uikit::DialogCardParams params,
                                std::optional<kelv::AnyElement> field, std::string confirm_label, SheetCx& cx) {
    const uikit::Palette& palette = view.palette;
    const std::optional<kelv::TextInputHandle>& input = view.sheets->sheet_inputs[0];
    auto body = kelv::div().flex_col().gap(6).px(20).pb(16);
    if (field) body = std::move(body).child(std::move(*field));
    if (view.sheets->sheet_error) body = std::move(body).child(sheet_error_line(*view.sheets->sheet_error, palette));
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_cancel_button(view.language(), close_sheet_click(cx), palette));
    buttons.push_back(sheet_confirm_button(std::move(confirm_label), !core::trim_white_space(input_text(input)).empty(),
                                           confirm_sheet_click(cx), palette));
    return uikit::dialog_card(std::move(params), kelv::div(), std::move(body), {}, std::move(buttons), palette);
}

kelv::AnyElement sheet_scrim(kelv::AnyElement card, const uikit::Palette& palette, std::string_view id) {
    // No taller than the window leaves inside the scrim's margin: a card held to it
    // scrolls its body and keeps its buttons in view (uikit::dialog_card).
    auto frame = kelv::div()
                     .max_h(kelv::relative(1))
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
        .py(sheet_window_margin)
        .flex()
        .items_center()
        .justify_center()
        .occlude()
        .bg(kelv::hsla(0, 0, 0, 89.f / 255.f))
        .child(std::move(frame));
}

} // namespace vorna::ui
