#include "ui/listing/listing_rows.h"

#include "core/path/path.h"
#include "kelv/element/media.h"
#include "kelv/window/window.h"
#include "ui/explorer/drag_items.h"
#include "ui/listing/inline_rename.h"
#include "uikit/fitting_row.h"
#include "uikit/icons.h"

namespace vorna::ui {

namespace {

// The entry as a drag source; a plain click without a drag on a selected
// entry narrows the selection to it (the press kept it for a drag).
kelv::Div attach_entry_drag(PaneListingView& self, const core::Entry& entry, std::size_t position,
                            kelv::Div element, ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    element = std::move(element)
                  .on_drag<DraggedItems>(dragged_items(in.rows.tab_id(), entry),
                                         [palette = in.palette, language = in.language](const DraggedItems& items,
                                                                                        kelv::Window&, kelv::App&) {
                                             return render_drag_preview(items, palette, language);
                                         })
                  .on_click(cx.listener<kelv::ClickEvent>([position, path = entry.path](PaneListingView&,
                                                                                       const kelv::ClickEvent& click,
                                                                                       kelv::Window&, ListingCx& cx) {
                      const kelv::Modifiers& held = click.down.modifiers;
                      if (click.down.click_count != 1 || held.shift || held.control) return;
                      cx.emit(ListingRequest{ListingRequest::NarrowSelection{.position = position, .path = path}});
                  }));
    if (entry.is_file) return element;
    return listing_drop_target(std::move(element), cx.weak_entity(), entry.path, uikit::hsla(in.palette.accent_soft));
}

} // namespace

kelv::Div entry_element(PaneListingView& self, std::size_t index, const core::Entry& entry, kelv::Div element,
                        ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    const PaneRows& rows = in.rows;
    const std::size_t position = rows.position(index).value_or(0);
    element = std::move(element).id(kelv::ElementId("row", index)).role("row").aria_label(entry_title(entry));
    if (rows.selected(entry)) {
        element = std::move(element).aria_state("selected").bg(uikit::hsla(in.palette.accent_soft));
    } else {
        const kelv::Hsla hover = uikit::hsla(in.palette.hover);
        element = std::move(element).hover([hover](kelv::Style& style) { style.background = hover; });
    }
    if (rows.cursor(index)) element = std::move(element).aria_state("current");
    if (rows.view() != nullptr) element = attach_entry_drag(self, entry, position, std::move(element), cx);
    return std::move(element)
        .on_mouse_down(kelv::MouseButton::left,
                       cx.listener<kelv::MouseDownEvent>([position](PaneListingView& self, const kelv::MouseDownEvent& e,
                                                                    kelv::Window& window, ListingCx& cx) {
                           self.inputs.focus.focus(window);
                           self.commit_rename(cx);
                           cx.emit(ListingRequest{ListingRequest::Press{.position = position,
                                                                        .click_count = e.click_count,
                                                                        .shift = e.modifiers.shift,
                                                                        .control = e.modifiers.control}});
                       }))
        .on_mouse_down(kelv::MouseButton::right,
                       cx.listener<kelv::MouseDownEvent>([position](PaneListingView& self, const kelv::MouseDownEvent& e,
                                                                    kelv::Window& window, ListingCx& cx) {
                           self.inputs.focus.focus(window);
                           self.commit_rename(cx);
                           cx.emit(ListingRequest{ListingRequest::ItemsMenu{.position = position, .at = e.position}});
                       }));
}

std::span<const std::string> entry_tags(const PaneListingView::Inputs& in, const core::Entry& entry) {
    if (in.tags == nullptr || in.tags->empty()) return {};
    const auto found = in.tags->find(core::path_key(entry.path));
    if (found == in.tags->end()) return {};
    return found->second;
}

namespace {

// The name cell's content: icon and name, or the rename field.
kelv::AnyElement name_content(PaneListingView& self, const core::Entry& entry, float height, kelv::Window& window,
                              ListingCx& cx) {
    auto name = kelv::div().flex_1().min_w(0).flex().items_center();
    const core::RenameState* rename = self.inputs.rows.rename();
    if (rename != nullptr && rename->path == entry.path) {
        if (std::optional<kelv::AnyElement> field = render_rename_field(self, entry, height - 4, window, cx)) {
            return std::move(name).child(std::move(*field));
        }
    }
    return std::move(name).child(kelv::div().min_w(0).truncate().child(kelv::text(entry_title(entry))));
}

} // namespace

kelv::AnyElement view_details_row(PaneListingView& self, std::size_t index, const std::vector<core::ListColumn>& columns,
                                  const ColumnMinimums& minimums, kelv::Window& window, ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    const core::Entry& entry = *in.rows.entry(index);
    const std::span<const std::string> tags = entry_tags(in, entry);
    auto row = uikit::fitting_row(kelv::div(), details_row_height)
                   .items_center()
                   .w_full()
                   .px(details_side_padding)
                   .text_size(12.5f);
    for (std::size_t position = 0; position < columns.size(); ++position) {
        const core::ListColumn column = columns[position];
        auto cell = sized_column_cell(kelv::div(), column, *in.view_state, minimums[column])
                        .h_full()
                        .flex()
                        .flex_row()
                        .items_center()
                        .overflow_hidden();
        if (position == 0) {
            const float indent = tree_indent * static_cast<float>(in.rows.depth(index));
            cell = std::move(cell)
                       .pl(4 + indent)
                       .gap(6)
                       .child(entry_icon_element(entry, in.palette, 16, tags))
                       .child(name_content(self, entry, details_row_height, window, cx));
        } else if (column == core::ListColumn::tags) {
            cell = std::move(cell)
                       .id(kelv::ElementId("row-tags", index))
                       .px(8)
                       .text_color(uikit::hsla(in.palette.text_secondary))
                       .aria_label(tags_cell_text(in.language, tags))
                       .child(tags_cell_element(in.language, tags, in.palette));
        } else {
            cell = std::move(cell)
                       .px(8)
                       .text_color(uikit::hsla(in.palette.text_secondary))
                       .child(kelv::div().min_w(0).truncate().child(
                           kelv::text(column_cell_text(in.language, entry, column, in.dates))));
        }
        row = std::move(row).child(std::move(cell));
    }
    return entry_element(self, index, entry, std::move(row), cx);
}

kelv::AnyElement view_list_row(PaneListingView& self, std::size_t index, kelv::Window& window, ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    const core::Entry& entry = *in.rows.entry(index);
    const float indent = tree_indent * static_cast<float>(in.rows.depth(index));
    auto chevron = kelv::div().w(14).h(14).flex_none().flex().items_center().justify_center();
    if (!entry.is_file) {
        const bool expanded = in.rows.expanded(entry);
        chevron = std::move(chevron)
                      .id(kelv::ElementId("row-expand", index))
                      .cursor_pointer()
                      .child(uikit::icon(expanded ? "chevron-down" : "chevron-right", 10, in.palette.text_secondary))
                      .on_mouse_down(kelv::MouseButton::left,
                                     cx.listener<kelv::MouseDownEvent>([path = entry.path](PaneListingView&,
                                                                                          const kelv::MouseDownEvent&,
                                                                                          kelv::Window& window, ListingCx& cx) {
                                         window.stop_propagation();
                                         cx.emit(ListingRequest{ListingRequest::ToggleExpanded{path}});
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
                   .child(entry_icon_element(entry, in.palette, 16, entry_tags(in, entry)))
                   .child(name_content(self, entry, list_row_height, window, cx));
    return entry_element(self, index, entry, std::move(row), cx);
}

} // namespace vorna::ui
