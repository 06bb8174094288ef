#include "ui/sheets/folder_color_sheet.h"

#include <array>

#include "core/path/path.h"
#include "core/stores/folder_colors.h"
#include "core/text/name_display.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/chrome/folder_color_store.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sidebar/tag_colors.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

core::TextId color_text(core::FolderColor color) {
    switch (color) {
    case core::FolderColor::gray: return core::text::color_gray;
    case core::FolderColor::green: return core::text::color_green;
    case core::FolderColor::purple: return core::text::color_purple;
    case core::FolderColor::blue: return core::text::color_blue;
    case core::FolderColor::yellow: return core::text::color_yellow;
    case core::FolderColor::orange: return core::text::color_orange;
    case core::FolderColor::red: return core::text::color_red;
    }
    return core::text::default_color;
}

kelv::AnyElement folder_color_choice(ExplorerView& view, const std::string& folder, std::uint8_t code, std::uint8_t current,
                                     ExplorerView::Cx& cx) {
    const uikit::Palette& palette = view.palette;
    const bool none = code == no_folder_color;
    const auto color = static_cast<core::FolderColor>(code);
    const std::string id = none ? std::string("folder-color:default")
                                : "folder-color:" + std::string(core::folder_color_name(color));
    const std::string label(core::ui_text(view.language(), none ? core::text::default_color : color_text(color)));
    const uikit::Rgba fill = none ? palette.folder
                                  : tag_color(core::folder_color_name(color), palette.dark != 0).value_or(palette.folder);
    const bool selected = code == current;
    auto row = kelv::div()
                   .id(kelv::ElementId(id))
                   .role("radio")
                   .aria_label(label)
                   .h(34)
                   .px(10)
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(10)
                   .rounded(6)
                   .cursor(kelv::CursorStyle::pointing_hand)
                   .hover([hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; })
                   .on_click(cx.listener<kelv::ClickEvent>(
                       [folder, code](ExplorerView& v, const kelv::ClickEvent&, kelv::Window&, ExplorerView::Cx& cx) {
                           set_folder_color(v, folder, code, cx);
                           close_sheet(v, cx);
                       }))
                   .child(kelv::div()
                              .w(14)
                              .h(14)
                              .flex_none()
                              .rounded(7)
                              .border(1)
                              .border_color(uikit::hsla(palette.border))
                              .bg(uikit::hsla(fill)))
                   .child(kelv::div()
                              .flex_1()
                              .min_w(0)
                              .truncate()
                              .text_size(13)
                              .text_color(uikit::hsla(palette.text))
                              .child(kelv::text(label)));
    if (selected) {
        row = std::move(row).aria_state("checked").bg(uikit::hsla(palette.accent_soft)).child(
            uikit::icon("check", 12, palette.accent));
    }
    return row;
}

} // namespace

namespace sheet {

std::optional<kelv::AnyElement> CustomizeFolder::card(ExplorerView& view, kelv::Window&, SheetCx& cx) const {
    // Without a folder there is nothing to colour: a row would label the empty path.
    if (!view.sheets->customized_folder) return std::nullopt;
    const core::UiLanguage language = view.language();
    const std::string folder = *view.sheets->customized_folder;
    const std::optional<core::FolderColor> label = folder_color_of(folder);
    const std::uint8_t current = label ? static_cast<std::uint8_t>(*label) : no_folder_color;

    std::vector<kelv::AnyElement> rows;
    rows.push_back(folder_color_choice(view, folder, no_folder_color, current, cx));
    for (std::uint8_t code = 0; code <= static_cast<std::uint8_t>(core::FolderColor::red); ++code) {
        rows.push_back(folder_color_choice(view, folder, code, current, cx));
    }
    std::vector<kelv::AnyElement> buttons;
    buttons.push_back(sheet_close_button(language, close_sheet_click(cx), "folder-style-close", view.palette));
    return uikit::dialog_card({.title = std::string(core::ui_text(language, core::text::customize_folder_title)),
                               .message = core::name_display_form(core::path_file_name(folder)),
                               .icon = "folder",
                               .width = 380},
                              kelv::div(), kelv::div().w_full().flex_col().gap(2).children_from(std::move(rows)), {},
                              std::move(buttons), view.palette);
}

} // namespace sheet

} // namespace vorna::ui
