#include "ui/sidebar/sidebar_rows.h"

#include <algorithm>

#include "core/text/name_display.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/drop.h"
#include "uikit/buttons.h"
#include "uikit/file_icon.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

kelv::Div label_element(std::string label, kelv::FontWeight weight, const uikit::Palette& palette) {
    return kelv::div()
        .flex_1()
        .flex_basis(kelv::px(0))
        .min_w(0)
        .text_size(13)
        .font_weight(weight)
        .text_color(uikit::hsla(palette.text))
        .truncate()
        .child(kelv::text(std::move(label)));
}

} // namespace

kelv::Div sidebar_row(std::string_view key, bool selected, kelv::AnyElement icon, std::string label,
                      const uikit::Palette& palette) {
    // Folder, volume and tag names come from outside the program.
    label = core::name_display_form(label);
    auto row = kelv::div()
                   .id(kelv::ElementId("row:" + std::string(key)))
                   .role("listitem")
                   .aria_label(label)
                   .w_full()
                   .min_h(sidebar_row_height)
                   .flex_row()
                   .items_center()
                   .gap(9)
                   .px(8)
                   .rounded(7)
                   .border(1)
                   .border_color(uikit::hsla(uikit::with_alpha(palette.text, 0)))
                   .cursor_pointer();
    if (selected) {
        row = std::move(row).aria_state("selected").bg(uikit::hsla(palette.shade));
    } else {
        const kelv::Hsla hover = uikit::hsla(palette.hover);
        const kelv::Hsla pressed = uikit::hsla(palette.pressed);
        row = std::move(row)
                  .hover([hover](kelv::Style& style) { style.background = hover; })
                  .active([pressed](kelv::Style& style) { style.background = pressed; });
    }
    return std::move(row)
        .child(kelv::div().w(18).flex_none().flex_row().justify_center().child(std::move(icon)))
        .child(label_element(std::move(label), kelv::FontWeight::normal, palette));
}

kelv::AnyElement render_sidebar_item(SidebarView& view, std::size_t index, const sidebar_rows::Item& row, bool selected,
                                     const uikit::Palette& palette, SidebarView::Cx& cx) {
    const core::UiLanguage lang = view.inputs.language;
    const float indent = sidebar_indent * static_cast<float>(std::min(row.depth, sidebar_max_indent_depth));

    auto chevron = kelv::div()
                       .id(kelv::ElementId("chevron:" + row.key))
                       .role("button")
                       .aria_label(std::string(core::ui_text(lang, row.expanded ? core::text::collapse_subfolders
                                                                                : core::text::expand_subfolders)))
                       .w(16)
                       .h(sidebar_row_height)
                       .flex_none()
                       .flex_row()
                       .items_center()
                       .justify_center()
                       .cursor_pointer()
                       .opacity(row.expanded || selected || view.hovered_branch == row.key ? 1.0F : 0.55F)
                       .child(uikit::icon(row.expanded ? "chevron-down" : "chevron-right", 9, palette.text_faint))
                       .on_click(cx.listener<kelv::ClickEvent>(
                           [key = row.key, path = row.path](SidebarView& v, const kelv::ClickEvent&, kelv::Window&,
                                                            SidebarView::Cx& cx) { v.toggle_branch(key, path, cx); }));

    kelv::AnyElement icon_box =
        row.icon ? kelv::AnyElement(kelv::div().w(16).flex_none().flex_row().justify_center().child(
                       uikit::icon(*row.icon, 14, selected ? palette.text : palette.text_secondary)))
                 : kelv::AnyElement(
                       kelv::div().w(16).h(16).flex_none().child(uikit::folder_glyph(palette, std::nullopt, 16)));
    auto main =
        kelv::div()
            .id(kelv::ElementId("branch:" + row.key))
            .role("listitem")
            .aria_label(row.label)
            .flex_1()
            .min_w(0)
            .h(sidebar_row_height)
            .flex_row()
            .items_center()
            .gap(8)
            .cursor_pointer()
            .child(std::move(icon_box))
            .child(label_element(row.label, selected ? kelv::FontWeight::medium : kelv::FontWeight::normal, palette))
            .on_click(cx.listener<kelv::ClickEvent>(
                [path = row.path](SidebarView&, const kelv::ClickEvent&, kelv::Window&, SidebarView::Cx& cx) {
                    cx.emit(SidebarRequest{SidebarRequest::Open{core::Location{core::Location::Folder{path}}}});
                }));
    if (selected) main = std::move(main).aria_state("selected");

    auto element = kelv::div().w_full().flex_row().items_center().gap(2).pl(indent).pr(4).rounded(7);
    if (selected) {
        element = std::move(element).bg(uikit::hsla(palette.shade));
    } else {
        const kelv::Hsla hover = uikit::hsla(palette.hover);
        element = std::move(element).hover([hover](kelv::Style& style) { style.background = hover; });
    }
    element = std::move(element)
                  // The chevron brightens while the pointer is anywhere over its row.
                  .on_hover([weak = cx.weak_entity(), key = row.key](bool over, kelv::Window&, kelv::App& app) {
                      weak.update(app, [&](SidebarView& v, SidebarView::Cx& cx) {
                          if (over) {
                              if (v.hovered_branch == key) return;
                              v.hovered_branch = key;
                          } else if (v.hovered_branch == key) {
                              v.hovered_branch.reset();
                          } else {
                              return;
                          }
                          cx.notify();
                      });
                  })
                  .on_mouse_down(
                      kelv::MouseButton::right,
                      cx.listener<kelv::MouseDownEvent>([path = row.path](SidebarView&, const kelv::MouseDownEvent& e,
                                                                          kelv::Window&, SidebarView::Cx& cx) {
                          cx.emit(SidebarRequest{SidebarRequest::ContextMenu{path, e.position}});
                      }));
    // A drop goes straight to the window: its handlers run outside any update of the window.
    element = attach_drop_target(std::move(element), view.explorer, row.path, uikit::hsla(palette.accent_soft))
                  .child(std::move(chevron))
                  .child(std::move(main));
    if (row.ejectable) {
        const kelv::WeakEntity<SidebarView> weak = cx.weak_entity();
        element = std::move(element).child(uikit::icon_button(
            {.on_click =
                 uikit::click_handler([weak, path = row.path](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
                     weak.update(app, [&](SidebarView& v, SidebarView::Cx& cx) { v.eject_volume(path, cx); });
                 }),
             .icon = "eject",
             .id = kelv::ElementId("eject", index).text(),
             .label = std::string(core::ui_text(lang, core::text::eject)),
             .width = 22,
             .height = 22,
             .icon_size = 10},
            palette));
    }
    return element;
}

} // namespace vorna::ui
