// The File Shelf sheet: the shelf's items with a check each, and buttons that
// copy or move the checked items into the focused pane's folder or take them
// off the shelf. Every change of the shelf goes through `change_shelf`, which
// reads, changes and writes shelf.json under its lock, so two windows never
// lose each other's additions.
#include "ui/shelf/file_shelf.h"
#include "core/entry/entry.h"
#include "core/locations/location_listing.h"
#include "core/path/path.h"
#include "core/store/data_folder.h"
#include "core/store/store_error.h"
#include "core/stores/shelf.h"
#include "core/stores/unreadable_backup.h"
#include "core/text/name_display.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "ui/explorer/drag_items.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/listing/listing_cells.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/sheet_parts.h"
#include "uikit/buttons.h"
#include "uikit/dialog_card.h"
#include "uikit/icons.h"
#include "uikit/scroll_bar.h"

namespace vorna::ui {

namespace {

kelv::AnyElement shelf_row(ExplorerView& view, std::size_t index, const std::string& path, ExplorerView::Cx& cx) {
    const uikit::Palette& palette = view.palette;
    const auto known = view.shelf->shelf_entries.find(path);
    const core::Entry entry = known != view.shelf->shelf_entries.end() ? known->second : core::Entry::make(path, true);
    const bool selected = view.shelf->shelf_selection.contains(path);
    auto check = kelv::div().w(12).h(12).flex_none();
    if (selected) check = std::move(check).child(uikit::icon("check", 12, palette.accent));
    auto row =
        kelv::div()
            .id(kelv::ElementId("shelf-row", index))
            .role("checkbox")
            .aria_label(entry_title(entry))
            .h(40)
            .px(8)
            .flex_none()
            .flex_row()
            .items_center()
            .gap(10)
            .rounded(6)
            .cursor(kelv::CursorStyle::pointing_hand)
            .hover([hover = uikit::hsla(palette.hover)](kelv::Style& style) { style.background = hover; })
            .on_click(
                cx.listener<kelv::ClickEvent>([path](ExplorerView& v, const kelv::ClickEvent&, kelv::Window&,
                                                     ExplorerView::Cx& cx) { toggle_shelf_selection(v, path, cx); }))
            .child(std::move(check))
            .child(entry_icon_element(entry, palette, 22))
            .child(kelv::div()
                       .flex_1()
                       .min_w(0)
                       .flex_col()
                       .child(kelv::div()
                                  .truncate()
                                  .text_size(12)
                                  .text_color(uikit::hsla(palette.text))
                                  .child(kelv::text(entry_title(entry))))
                       .child(kelv::div()
                                  .truncate()
                                  .text_size(11)
                                  .text_color(uikit::hsla(palette.text_faint))
                                  .child(kelv::text(
                                      core::name_display_form(core::path_parent(path).value_or(std::string()))))));
    if (selected) row = std::move(row).aria_state("checked").bg(uikit::hsla(palette.accent_soft));
    return row;
}

} // namespace

std::optional<std::string> shelf_destination(const ExplorerView& view) {
    return drop_folder(view.focused_pane(false).location);
}

void change_shelf(ExplorerView& view, const std::function<void(std::vector<std::string>&)>& change) {
    if (!view.services.data_folder) {
        change(view.shelf_files);
    } else if (auto written = core::change_store_keeping_unreadable<core::Shelf>(
                   core::explorer_folder(*view.services.data_folder) / "shelf.json",
                   [&](core::Shelf& shelf) { change(shelf.files); })) {
        view.shelf_files = std::move(written->files);
    } else {
        core::print_store_failure(core::shelf_save_failed_text, written.error());
        change(view.shelf_files);
    }
    view.shelf->shelf_entries.clear();
    for (const std::string& path : view.shelf_files) {
        view.shelf->shelf_entries.emplace(path, core::entry_from_path(path).value_or(core::Entry::make(path, true)));
    }
}

void toggle_shelf_selection(ExplorerView& view, const std::string& path, ExplorerView::Cx& cx) {
    if (!view.shelf->shelf_selection.erase(path)) view.shelf->shelf_selection.insert(path);
    cx.notify();
}

void remove_shelf_selection(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::vector<std::string> taken(view.shelf->shelf_selection.begin(), view.shelf->shelf_selection.end());
    view.shelf->shelf_selection.clear();
    change_shelf(view, [&](std::vector<std::string>& files) { core::remove_paths_by_key(files, taken); });
    cx.notify();
}

bool shelf_transfer_selected(ExplorerView& view, bool move, ExplorerView::Cx& cx) {
    const std::optional<std::string> destination = shelf_destination(view);
    if (!destination) return false;
    std::vector<std::string> items;
    for (const std::string& path : view.shelf_files)
        if (view.shelf->shelf_selection.contains(path)) items.push_back(path);
    if (items.empty()) return false;
    close_sheet(view, cx);
    run_file_operation(view,
                       {.kind = move ? core::OperationKind::Move : core::OperationKind::Copy,
                        .items = std::move(items),
                        .destination = *destination},
                       cx);
    return true;
}

kelv::AnyElement render_file_shelf(ExplorerView& view, const kelv::ScrollHandle& list_scroll, ExplorerView::Cx& cx) {
    const core::UiLanguage lang = view.language();
    auto text = [lang](core::TextId id) { return std::string(core::ui_text(lang, id)); };
    const std::optional<std::string> destination = shelf_destination(view);
    const bool any = !view.shelf->shelf_selection.empty();

    kelv::AnyElement body;
    if (view.shelf_files.empty()) {
        body = kelv::div()
                   .w_full()
                   .h(160)
                   .flex()
                   .items_center()
                   .justify_center()
                   .text_size(12)
                   .text_color(uikit::hsla(view.palette.text_secondary))
                   .child(kelv::text(text(core::text::shelf_empty)));
    } else {
        std::vector<kelv::AnyElement> rows;
        for (std::size_t i = 0; i < view.shelf_files.size(); ++i)
            rows.push_back(shelf_row(view, i, view.shelf_files[i], cx));
        body = uikit::scroll_frame(kelv::div()
                                       .id("shelf-list")
                                       .w_full()
                                       .max_h(300)
                                       .overflow_y_scroll()
                                       .track_scroll(list_scroll)
                                       .flex_col()
                                       .gap(2)
                                       .children_from(std::move(rows)),
                                   "shelf-scroll-bar", list_scroll)
                   .w_full();
    }

    const auto weak = cx.weak_entity();
    std::vector<kelv::AnyElement> leading;
    leading.push_back(uikit::secondary_button(
        {.on_click = view_click(weak, [](ExplorerView& v, ExplorerView::Cx& cx) { remove_shelf_selection(v, cx); }),
         .id = "shelf-remove",
         .label = text(core::text::remove_from_shelf),
         .height = 28,
         .enabled = any},
        view.palette));
    const std::string destination_name = destination ? core::name_display_form(core::path_file_name(*destination)) : std::string();
    leading.push_back(kelv::div()
                          .min_w(0)
                          .truncate()
                          .text_size(11)
                          .text_color(uikit::hsla(view.palette.text_secondary))
                          .child(kelv::text(destination ? core::fill_placeholders(text(core::text::shelf_destination),
                                                                                  {{"name", destination_name}})
                                                        : std::string())));
    std::vector<kelv::AnyElement> trailing;
    trailing.push_back(
        sheet_close_button(lang, view_click(weak, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); }),
                           "shelf-close", view.palette));
    trailing.push_back(uikit::secondary_button(
        {.on_click =
             view_click(weak, [](ExplorerView& v, ExplorerView::Cx& cx) { shelf_transfer_selected(v, false, cx); }),
         .id = "shelf-copy",
         .label = text(core::text::copy_to_destination),
         .height = 28,
         .enabled = destination && any},
        view.palette));
    trailing.push_back(uikit::primary_button(
        {.on_click =
             view_click(weak, [](ExplorerView& v, ExplorerView::Cx& cx) { shelf_transfer_selected(v, true, cx); }),
         .id = "shelf-move",
         .label = text(core::text::move_to_destination),
         .height = 28,
         .enabled = destination && any},
        view.palette));
    return uikit::dialog_card({.title = text(core::text::file_shelf),
                               .message = text(core::text::shelf_message),
                               .icon = "inbox",
                               .width = 480},
                              kelv::div(), std::move(body), std::move(leading), std::move(trailing), view.palette);
}

} // namespace vorna::ui
