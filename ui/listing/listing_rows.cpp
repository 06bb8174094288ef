#include "ui/listing/listing_rows.h"

#include "core/path/path.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/explorer/drag_items.h"
#include "ui/listing/inline_rename.h"
#include "ui/listing/listing_panes.h"
#include "uikit/icons.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/listing/pane_rows.h"

namespace vorna::ui {

using Cx = ExplorerView::Cx;

kelv::Div entry_element(ExplorerView& view, const PaneRows& rows, std::size_t index, const core::Entry& entry,
                        kelv::Div element, Cx& cx) {
    const std::size_t position = rows.position(index).value_or(0);
    element = std::move(element).id(kelv::ElementId("row", index)).role("row").aria_label(entry_title(entry));
    if (rows.selected(entry)) {
        element = std::move(element).aria_state("selected").bg(uikit::hsla(view.palette.accent_soft));
    } else {
        const kelv::Hsla hover = uikit::hsla(view.palette.hover);
        element = std::move(element).hover([hover](kelv::Style& style) { style.background = hover; });
    }
    if (rows.cursor(index)) element = std::move(element).aria_state("current");
    if (rows.view() != nullptr) element = attach_entry_drag(view, *rows.view(), entry, position, std::move(element), cx);
    return std::move(element)
        .on_mouse_down(kelv::MouseButton::left,
                       cx.listener<kelv::MouseDownEvent>([position](ExplorerView& view, const kelv::MouseDownEvent& e,
                                                                    kelv::Window& window, Cx& cx) {
                           view.focus_handle.focus(window);
                           press_entry(view, position, e, cx);
                       }))
        .on_mouse_down(kelv::MouseButton::right,
                       cx.listener<kelv::MouseDownEvent>([position](ExplorerView& view, const kelv::MouseDownEvent& e,
                                                                    kelv::Window& window, Cx& cx) {
                           view.focus_handle.focus(window);
                           right_press_entry(view, position, e.position, cx);
                       }));
}

std::span<const std::string> entry_tags(const ExplorerView& view, const core::Entry& entry) {
    if (view.effects->listing_tags->empty()) return {};
    const auto found = view.effects->listing_tags->find(core::path_key(entry.path));
    if (found == view.effects->listing_tags->end()) return {};
    return found->second;
}

namespace {

// The name cell's content: icon and name, or the rename field.
kelv::AnyElement name_content(ExplorerView& view, const PaneRows& rows, const core::Entry& entry, float height,
                              kelv::Window& window, Cx& cx) {
    auto name = kelv::div().flex_1().min_w(0).flex().items_center();
    const core::RenameState* rename = rows.rename();
    if (rename != nullptr && rename->path == entry.path) {
        if (std::optional<kelv::AnyElement> field = render_rename_field(view, entry, height - 4, window, cx)) {
            return std::move(name).child(std::move(*field));
        }
    }
    return std::move(name).child(kelv::div().min_w(0).truncate().child(kelv::text(entry_title(entry))));
}

} // namespace

kelv::AnyElement view_details_row(ExplorerView& view, const PaneRows& rows, std::size_t index,
                                  const std::vector<core::ListColumn>& columns, DateContext dates, kelv::Window& window,
                                  Cx& cx) {
    const core::Entry& entry = *rows.entry(index);
    const std::span<const std::string> tags = entry_tags(view, entry);
    auto row = kelv::div()
                   .flex()
                   .flex_row()
                   .items_center()
                   .w_full()
                   .h(details_row_height)
                   .px(details_side_padding)
                   .text_size(12.5f);
    for (std::size_t position = 0; position < columns.size(); ++position) {
        const core::ListColumn column = columns[position];
        auto cell = sized_column_cell(kelv::div(), column, view.screen.view_state)
                        .h_full()
                        .flex()
                        .flex_row()
                        .items_center()
                        .overflow_hidden();
        if (position == 0) {
            const float indent = tree_indent * static_cast<float>(rows.depth(index));
            cell = std::move(cell)
                       .pl(4 + indent)
                       .gap(6)
                       .child(entry_icon_element(entry, view.palette, 16, tags))
                       .child(name_content(view, rows, entry, details_row_height, window, cx));
        } else if (column == core::ListColumn::tags) {
            cell = std::move(cell)
                       .id(kelv::ElementId("row-tags", index))
                       .px(8)
                       .text_color(uikit::hsla(view.palette.text_secondary))
                       .aria_label(tags_cell_text(view.language(), tags))
                       .child(tags_cell_element(view.language(), tags, view.palette));
        } else {
            cell = std::move(cell)
                       .px(8)
                       .text_color(uikit::hsla(view.palette.text_secondary))
                       .child(kelv::div().min_w(0).truncate().child(
                           kelv::text(column_cell_text(view.language(), entry, column, dates))));
        }
        row = std::move(row).child(std::move(cell));
    }
    return entry_element(view, rows, index, entry, std::move(row), cx);
}

kelv::AnyElement view_list_row(ExplorerView& view, const PaneRows& rows, std::size_t index, kelv::Window& window,
                               Cx& cx) {
    const core::Entry& entry = *rows.entry(index);
    const float indent = tree_indent * static_cast<float>(rows.depth(index));
    auto chevron = kelv::div().w(14).h(14).flex_none().flex().items_center().justify_center();
    if (!entry.is_file) {
        const bool expanded = rows.expanded(entry);
        chevron = std::move(chevron)
                      .id(kelv::ElementId("row-expand", index))
                      .cursor_pointer()
                      .child(uikit::icon(expanded ? "chevron-down" : "chevron-right", 10, view.palette.text_secondary))
                      .on_mouse_down(kelv::MouseButton::left,
                                     cx.listener<kelv::MouseDownEvent>([path = entry.path](ExplorerView& view,
                                                                                          const kelv::MouseDownEvent&,
                                                                                          kelv::Window& window, Cx& cx) {
                                         window.stop_propagation();
                                         view.dispatch({core::ScreenCommand::ToggleExpanded{path}}, cx);
                                     }));
    }
    auto row = kelv::div()
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(6)
                   .w_full()
                   .h(list_row_height)
                   .pl(details_side_padding + indent)
                   .pr(details_side_padding)
                   .text_size(12.5f)
                   .child(std::move(chevron))
                   .child(entry_icon_element(entry, view.palette, 16, entry_tags(view, entry)))
                   .child(name_content(view, rows, entry, list_row_height, window, cx));
    return entry_element(view, rows, index, entry, std::move(row), cx);
}

} // namespace vorna::ui
