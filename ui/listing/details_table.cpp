// The details table: a header of sortable, movable and resizable columns
// over a virtual list of rows ("rows") that builds only the rows in view,
// reading each from the listing model by index. The table scrolls sideways
// under its own scroll bar ("table-x-bar") when its columns are wider than
// the pane. The grouped mode is this table with the group headers drawn as
// rows of their own.
#include <cmath>

#include <algorithm>

#include "core/text/date_format.h"
#include "core/view_state/column_resize.h"
#include "kelv/element/media.h"
#include "kelv/element/virtual_list.h"
#include "kelv/window/window.h"
#include "ui/listing/column_fit.h"
#include "ui/listing/listing_panes.h"
#include "ui/listing/listing_state.h"
#include "ui/listing/group_headers.h"
#include "ui/listing/listing_cells.h"
#include "ui/listing/listing_rows.h"
#include "ui/listing/pane_rows.h"
#include "uikit/fitting_row.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui {

namespace {

constexpr float header_height = 28;
constexpr float resize_handle_width = 6;

// A header cell being dragged to another place.
struct ColumnMove {
    std::string label;
    std::size_t position = 0;
    core::ListColumn column = core::ListColumn::name;
};

} // namespace

float laid_out_column_width(const kelv::Window& window, core::ListColumn column, const core::ViewState& state) {
    const std::string header_cell = kelv::ElementId("column", static_cast<std::uint64_t>(column)).text();
    if (const std::optional<kelv::Bounds> laid_out = window.element_bounds(header_cell)) return laid_out->size.width;
    return static_cast<float>(state.column_width(column));
}

std::optional<float> pinned_name_width(const kelv::Window& window, core::ListColumn pressed,
                                       const core::ViewState& state) {
    if (pressed == core::ListColumn::name || state.widths.contains(core::ListColumn::name)) return std::nullopt;
    // Resizing another column must not move the names.
    const float width = laid_out_column_width(window, core::ListColumn::name, state);
    if (width <= 0 || width > core::max_column_width) return std::nullopt;
    return width;
}

void press_column_divider(PaneListingView& self, core::ListColumn column, const kelv::MouseDownEvent& event,
                          kelv::Window& window, ListingCx& cx) {
    window.prevent_default();
    window.stop_propagation();
    const core::ViewState& state = *self.inputs.view_state;
    const float column_width = laid_out_column_width(window, column, state);
    if (const std::optional<float> names = pinned_name_width(window, column, state)) {
        cx.emit(ListingRequest{ListingRequest::SetColumnWidth{.width = *names, .column = core::ListColumn::name}});
    }
    if (event.click_count < 2) {
        self.column_resize = ColumnResize{event.position.x, static_cast<std::uint8_t>(column), column_width};
        cx.notify();
        return;
    }
    self.column_resize.column = no_column;
    cx.emit(ListingRequest{ListingRequest::FitColumn{column}});
}

kelv::AnyElement render_file_table(PaneListingView& self, kelv::Window& window, ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    const core::PaneSnapshot& pane = in.pane;
    const core::ViewState& view_state = *in.view_state;
    const core::UiLanguage lang = in.language;
    const std::vector<core::ListColumn> columns = details_column_order(pane.visible_columns);
    // The table is as wide as the pane, and the columns fill it or leave it
    // (sized_column_cell); only columns the user sized make it scroll sideways.
    const ColumnMinimums minimums = column_minimums(window.text_system(), lang);
    const float narrowest = 2 * details_side_padding + narrowest_table_width(columns, view_state, minimums);

    // ---- header
    auto header = uikit::fitting_row(kelv::div(), header_height)
                      .id("table-header")
                      .role("row")
                      .flex_none()
                      .w_full()
                      .px(details_side_padding)
                      .items_center()
                      .border_b(1)
                      .border_color(uikit::hsla(in.palette.separator))
                      .text_size(12)
                      .text_color(uikit::hsla(in.palette.text_secondary));
    for (std::size_t position = 0; position < columns.size(); ++position) {
        const core::ListColumn column = columns[position];
        const auto column_number = static_cast<std::uint64_t>(column);
        std::string title = column_title(lang, column);
        auto label = kelv::div().flex_1().min_w(0).truncate().child(kelv::text(title));
        auto cell = sized_column_cell(kelv::div(), column, view_state, minimums[column])
                        .id(kelv::ElementId("column", column_number))
                        .role("columnheader")
                        .aria_label(title)
                        .relative_position()
                        .flex()
                        .flex_row()
                        .items_center()
                        .h_full()
                        .pl(position == 0 ? 24 : 8)
                        .pr(resize_handle_width)
                        .cursor_pointer()
                        .child(std::move(label));
        if (pane.settings.sort_key == column) {
            cell = std::move(cell).aria_state(pane.settings.ascending ? "ascending" : "descending").child(
                uikit::icon(pane.settings.ascending ? "chevron-up" : "chevron-down", 10, in.palette.text_secondary));
        }
        cell = std::move(cell).on_click(cx.listener<kelv::ClickEvent>(
            [column](PaneListingView&, const kelv::ClickEvent&, kelv::Window&, ListingCx& cx) {
                cx.emit(ListingRequest{ListingRequest::SortBy{column}});
            }));
        cell = std::move(cell).on_mouse_down(kelv::MouseButton::right,
                                             cx.listener<kelv::MouseDownEvent>([](PaneListingView&, const kelv::MouseDownEvent& e,
                                                                                  kelv::Window& window, ListingCx& cx) {
                                                 window.stop_propagation();
                                                 cx.emit(ListingRequest{ListingRequest::ColumnsMenu{e.position}});
                                             }));
        if (position >= 1) {
            ColumnMove move{title, position, column};
            cell = std::move(cell)
                       .on_drag<ColumnMove>(std::move(move),
                                            [palette = in.palette](const ColumnMove& moved, kelv::Window&, kelv::App&) -> kelv::AnyElement {
                                                return kelv::div()
                                                    .flex()
                                                    .flex_row()
                                                    .items_center()
                                                    .h(28)
                                                    .px(10)
                                                    .rounded(7)
                                                    .border(1)
                                                    .border_color(uikit::hsla(palette.accent_border))
                                                    .bg(uikit::hsla(palette.accent_soft))
                                                    .text_size(12)
                                                    .font_weight(kelv::FontWeight::medium)
                                                    .text_color(uikit::hsla(palette.text))
                                                    .child(kelv::text(moved.label));
                                            })
                       // The mark shows where the column lands: after this one
                       // when it comes from the left, else before it. The
                       // window paints the style, so the pointer stays valid.
                       .drag_over<ColumnMove>([&window, position, mark = uikit::hsla(in.palette.accent_border)](kelv::Style& style) {
                           const kelv::DragPayload* drag = window.active_drag();
                           const ColumnMove* moved = drag != nullptr ? drag->as<ColumnMove>() : nullptr;
                           if (moved == nullptr) return;
                           if (moved->position < position) {
                               style.border_widths.right = 2;
                           } else {
                               style.border_widths.left = 2;
                           }
                           style.border_color = mark;
                       })
                       .on_drop<ColumnMove>([weak = cx.weak_entity(), position](const ColumnMove& moved, kelv::Window&,
                                                                                 kelv::App& app) {
                           weak.update(app, [&](PaneListingView&, ListingCx& cx) {
                               cx.emit(ListingRequest{ListingRequest::MoveColumn{.to = position, .column = moved.column}});
                           });
                       });
        }
        // The resize handle on the cell's right edge.
        auto handle = kelv::div()
                          .id(kelv::ElementId("column-resize", column_number))
                          .absolute()
                          .top(0)
                          .right(0)
                          .w(resize_handle_width)
                          .h_full()
                          .cursor(kelv::CursorStyle::resize_left_right)
                          .child(kelv::div().absolute().top(6).bottom(6).right(0).w(1).bg(uikit::hsla(in.palette.separator)))
                          .on_mouse_down(kelv::MouseButton::left,
                                         cx.listener<kelv::MouseDownEvent>([column](
                                                                               PaneListingView& self, const kelv::MouseDownEvent& e,
                                                                               kelv::Window& window, ListingCx& cx) {
                                             press_column_divider(self, column, e, window, cx);
                                         }))
                          // The handle takes its own clicks: a press on it must
                          // not sort by the column under it.
                          .on_click(cx.listener<kelv::ClickEvent>(
                              [](PaneListingView&, const kelv::ClickEvent&, kelv::Window&, ListingCx&) {}));
        cell = std::move(cell).child(std::move(handle));
        header = std::move(header).child(std::move(cell));
    }

    // ---- rows
    auto list = kelv::virtual_list(cx, "rows", in.rows.count(),
                                   [columns, minimums](PaneListingView& self, const kelv::ItemPlace& at, kelv::Window& window, ListingCx& cx) {
                                       const PaneRows& rows = self.inputs.rows;
                                       if (at.index >= rows.count()) return kelv::AnyElement(kelv::div());
                                       if (rows.entry(at.index) == nullptr) {
                                           return group_header_row(self.inputs.language, rows, at.index, self.inputs.palette);
                                       }
                                       return view_details_row(self, at.index, columns, minimums, window, cx);
                                   })
                    .item_height(details_row_height)
                    .track(self.listing_scroll)
                    .w_full()
                    .flex_1()
                    .min_h(0);

    auto table = kelv::div()
                     .id("file-table")
                     .flex()
                     .flex_col()
                     .w_full()
                     .min_w(narrowest)
                     .h_full()
                     .flex_none()
                     .child(std::move(header))
                     .child(std::move(list));

    // ---- the bars: the rows' at the pane's edge while the table scrolls
    // sideways, and the sideways one while the columns are wider than the pane
    return kelv::div()
        .id("table-frame")
        .relative_position()
        .flex_1()
        .min_h(0)
        .w_full()
        .flex()
        .flex_col()
        .child(kelv::div()
                   .id("table-viewport")
                   .flex_1()
                   .min_h(0)
                   .w_full()
                   .overflow_x_scroll()
                   .overflow_y_hidden()
                   .track_scroll(self.table_scroll)
                   .pb(uikit::scroll_bar_width) // the strip under the rows where the sideways bar shows
                   .child(std::move(table)))
        .child(uikit::vertical_scroll_bar("listing-scroll-bar", self.listing_scroll.scroll())
                   .top(header_height)
                   .bottom(uikit::scroll_bar_width))
        .child(uikit::horizontal_scroll_bar("table-x-bar", self.table_scroll));
}

} // namespace vorna::ui
