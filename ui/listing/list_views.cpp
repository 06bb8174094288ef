// The list mode ("simple"), the columns mode ("columns": the folders from
// the top of the place down to the current one side by side, each listing
// its folder, the current one from the listing model and the others as read
// for this view), and the short plain list of a pane without focus
// ("inactive-list", at most 500 rows).
#include <limits>

#include "core/entry/listing_sort.h"
#include "core/path/path.h"
#include "core/screen/load_listing.h"
#include "kelv/element/media.h"
#include "kelv/element/virtual_list.h"
#include "kelv/window/window.h"
#include "ui/listing/listing_panes.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"
#include "ui/listing/listing_rows.h"
#include "ui/listing/inactive_rows.h"
#include "ui/listing/pane_rows.h"

namespace vorna::ui {

namespace {

constexpr float column_view_width = 240;

// A plain row: the entry's icon and name.
kelv::Div plain_entry_row(const core::Entry& entry, const uikit::Palette& palette, float side_padding) {
    return kelv::div()
        .flex()
        .flex_row()
        .items_center()
        .gap(6)
        .h(list_row_height)
        .flex_none()
        .px(side_padding)
        .text_size(12.5f)
        .child(entry_icon_element(entry, palette, 16))
        .child(kelv::div().flex_1().min_w(0).truncate().child(kelv::text(entry_title(entry))));
}

} // namespace

kelv::AnyElement render_simple_list(PaneListingView& self, ListingCx& cx) {
    auto list = kelv::virtual_list(cx, "simple", self.inputs.rows.count(),
                              [](PaneListingView& self, const kelv::ItemPlace& at, kelv::Window& window, ListingCx& cx) {
                                  const PaneRows& rows = self.inputs.rows;
                                  if (at.index >= rows.count()) return kelv::AnyElement(kelv::div());
                                  if (rows.entry(at.index) == nullptr) {
                                      return kelv::AnyElement(kelv::div().h(list_row_height).w_full());
                                  }
                                  return view_list_row(self, at.index, window, cx);
                              })
        .item_height(list_row_height)
        .track(self.listing_scroll)
        .pt(4)
        .flex_1()
        .min_h(0)
        .w_full();
    return uikit::scroll_frame(std::move(list), "listing-scroll-bar", self.listing_scroll.scroll())
        .flex_1()
        .min_h(0)
        .w_full();
}

kelv::AnyElement render_column_view(PaneListingView& self, kelv::Window& window, ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    const std::vector<std::string>& hierarchy = in.pane.hierarchy;
    if (self.column_strip.columns != hierarchy.size() || self.column_strip.window != window.viewport_size()) {
        // The layout clamps the offset to the strip's end, where the current folder is.
        self.column_strip.scroll.state()->offset.x = std::numeric_limits<float>::max();
        self.column_strip.columns = hierarchy.size();
        self.column_strip.window = window.viewport_size();
    }
    auto strip = kelv::div().id("column-strip").flex().flex_row().h_full().flex_none();
    // Folders above the current one: read once for this view, in the background.
    for (std::size_t level = 0; level + 1 < hierarchy.size(); ++level) {
        const std::string& folder = hierarchy[level];
        if (!self.column_folders.contains(folder)) {
            self.column_folders.emplace(folder, ColumnFolder{});
            cx.spawn([weak = cx.weak_entity(), fs = in.fs, language = in.language, folder](kelv::AsyncApp& app)
                         -> kelv::Task<void> {
                  kelv::Task<std::optional<core::ScreenCommand>> job = app.background().spawn([fs, language, folder] {
                      return core::run_load_listing(language, *fs,
                                                    core::ScreenEffect{core::ScreenEffect::LoadChildren{folder, 0}});
                  });
                  std::optional<core::ScreenCommand> result = co_await job;
                  weak.update(app.app(), [&](PaneListingView& self, ListingCx& cx) {
                      ColumnFolder& slot = self.column_folders[folder];
                      slot.loading = false;
                      const auto* loaded = result ? std::get_if<core::ScreenCommand::ChildrenLoaded>(&result->value) : nullptr;
                      if (loaded == nullptr) {
                          slot.failed = true;
                      } else {
                          for (const core::Entry& entry : loaded->entries) {
                              if (!entry.is_file && (!entry.hidden || self.inputs.pane.show_hidden)) {
                                  slot.entries.push_back(entry);
                              }
                          }
                          core::sort_entries(slot.entries, core::ColumnKind::name, true, {});
                      }
                      cx.notify();
                  });
              }).detach();
        }
        const ColumnFolder& listed = self.column_folders[folder];
        // Only the rows in view are built: a parent may hold thousands of
        // folders, and the strip is drawn again with every frame of the pane.
        auto column = kelv::virtual_list(
                          cx, kelv::ElementId("column-folder", level), listed.entries.size(),
                          [folder, next_key = core::path_key(hierarchy[level + 1])](
                              PaneListingView& self, const kelv::ItemPlace& at, kelv::Window&, ListingCx& cx) {
                              const auto found = self.column_folders.find(folder);
                              if (found == self.column_folders.end() || at.index >= found->second.entries.size()) {
                                  return kelv::AnyElement(kelv::div().h(list_row_height).w_full());
                              }
                              const core::Entry& entry = found->second.entries[at.index];
                              const uikit::Palette& palette = self.inputs.palette;
                              auto row = plain_entry_row(entry, palette, 8)
                                             .role("row")
                                             .aria_label(entry_title(entry))
                                             .child(uikit::icon("chevron-right", 10, palette.text_faint))
                                             .on_mouse_down(kelv::MouseButton::left,
                                                            cx.listener<kelv::MouseDownEvent>(
                                                                [path = entry.path](PaneListingView&, const kelv::MouseDownEvent&,
                                                                                    kelv::Window&, ListingCx& cx) {
                                                                    cx.emit(ListingRequest{ListingRequest::OpenFolder{path}});
                                                                }));
                              if (core::path_key(entry.path) == next_key) {
                                  row = std::move(row).aria_state("selected").bg(uikit::hsla(palette.accent_soft));
                              }
                              return kelv::AnyElement(std::move(row));
                          })
                          .item_height(list_row_height)
                          .track(listed.scroll)
                          .py(4)
                          .flex_1()
                          .min_h(0)
                          .w_full();
        const kelv::ElementId bar_id("column-scroll-bar", level);
        strip = std::move(strip).child(uikit::scroll_frame(std::move(column), bar_id, listed.scroll.scroll())
                                           .w(column_view_width)
                                           .h_full()
                                           .flex_none()
                                           .border_r(1)
                                           .border_color(uikit::hsla(in.palette.separator)));
    }
    // The current folder, from the listing model.
    auto current = kelv::virtual_list(cx, "columns", in.rows.count(),
                                      [](PaneListingView& self, const kelv::ItemPlace& at, kelv::Window& window, ListingCx& cx) {
                                          const PaneRows& rows = self.inputs.rows;
                                          if (at.index >= rows.count() || rows.entry(at.index) == nullptr) {
                                              return kelv::AnyElement(kelv::div().h(list_row_height).w_full());
                                          }
                                          return view_list_row(self, at.index, window, cx);
                                      })
                       .item_height(list_row_height)
                       .track(self.listing_scroll)
                       .py(4)
                       .flex_1()
                       .min_h(0)
                       .w_full();
    strip = std::move(strip).child(uikit::scroll_frame(std::move(current), "listing-scroll-bar", self.listing_scroll.scroll())
                                       .w(column_view_width * 1.5f)
                                       .h_full()
                                       .flex_none());
    return kelv::div()
        .id("column-view")
        .flex_1()
        .min_h(0)
        .w_full()
        .overflow_x_scroll()
        .track_scroll(self.column_strip.scroll)
        .child(std::move(strip));
}

kelv::AnyElement render_inactive_pane(PaneListingView& self, ListingCx& cx) {
    const PaneListingView::Inputs& in = self.inputs;
    const std::size_t pane_index = in.pane_index;
    const kelv::ScrollHandle& scroll = self.inactive_scroll;
    auto list = kelv::div()
                    .id(kelv::ElementId("inactive-list", pane_index))
                    .flex()
                    .flex_col()
                    .flex_1()
                    .min_h(0)
                    .w_full()
                    .py(4)
                    .overflow_y_scroll()
                    .track_scroll(scroll)
                    .bg(uikit::hsla(in.palette.shade))
                    .text_color(uikit::hsla(in.palette.text_secondary));
    InactiveRowSource source{.rows = in.rows, .language = in.language, .palette = in.palette, .listing = cx.weak_entity()};
    while (std::optional<kelv::AnyElement> row = inactive_pane_row(source)) list = std::move(list).child(std::move(*row));
    // A press anywhere in the pane gives it the focus.
    list = std::move(list).on_mouse_down(
        kelv::MouseButton::left,
        cx.listener<kelv::MouseDownEvent>([pane_index](PaneListingView&, const kelv::MouseDownEvent&, kelv::Window&, ListingCx& cx) {
            cx.emit(ListingRequest{ListingRequest::FocusPane{pane_index}});
        }));
    return uikit::scroll_frame(std::move(list), kelv::ElementId("inactive-scroll-bar", pane_index), scroll)
        .flex_1()
        .min_h(0)
        .w_full();
}

} // namespace vorna::ui
