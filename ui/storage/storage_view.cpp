// The storage view's layout, top to bottom: its two tool buttons, the
// volumes, then for the measured folder the kind bar with its legend, the
// block map and the item list (or the error, or the empty folder's line).
// It is one virtual list: the sections above the items are its first entry.
#include "ui/storage/storage_view.h"

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "kelv/element/virtual_list.h"
#include "ui/storage/storage_pieces.h"
#include "uikit/buttons.h"

namespace vorna::ui {

namespace {

uikit::ClickHandler ask(kelv::WeakEntity<StorageView> weak, StorageRequest request) {
    return uikit::click_handler([weak, request](const kelv::ClickEvent&, kelv::Window&, kelv::App& app) {
        weak.update(app, [&](StorageView&, StorageView::Cx& cx) { cx.emit(request); });
    });
}

kelv::AnyElement section_title(std::string text, const uikit::Palette& palette) {
    return kelv::text(std::move(text))
        .text_size(12)
        .font_weight(kelv::FontWeight::semibold)
        .text_color(uikit::hsla(palette.text_secondary));
}

// The folder's kinds and its block map; the item list follows as rows of their own.
kelv::AnyElement measured_folder(const std::vector<core::StorageEntry>& items, const uikit::Palette& palette,
                                 core::UiLanguage language, const OpenStorageFolder& open_folder) {
    const std::vector<core::GroupTotal> kinds = core::group_totals(items, &core::StorageEntry::allocated);
    std::uint64_t grand_total = 0;
    for (const core::GroupTotal& kind : kinds)
        grand_total += kind.second;
    auto bar = kelv::div()
                   .id("storage-kinds")
                   .w_full()
                   .h(10)
                   .flex_none()
                   .flex_row()
                   .rounded(9999)
                   .overflow_hidden()
                   .bg(uikit::hsla(palette.muted));
    auto legend = kelv::div().id("storage-legend").flex_row().flex_wrap().gap_x(12).gap_y(4);
    for (const core::GroupTotal& kind : kinds) {
        if (auto segment = kind_bar_segment(kind, grand_total)) bar = std::move(bar).child(std::move(*segment));
        legend = std::move(legend).child(kind_legend_item(kind, palette.text_secondary, language));
    }

    auto block_map = kelv::div()
                         .id("storage-treemap")
                         .role("group")
                         .aria_label(std::string(core::ui_text(language, core::text::block_map)))
                         .relative_position()
                         .w_full()
                         .h(240)
                         .flex_none()
                         .rounded(6)
                         .overflow_hidden();
    for (const TreemapCell& cell : storage_treemap_cells(items, language)) {
        block_map = std::move(block_map).child(
            treemap_block(cell, items, treemap_units_wide, treemap_units_high, language, open_folder));
    }
    return kelv::div()
        .flex_col()
        .flex_none()
        .gap(12)
        .child(std::move(bar))
        .child(std::move(legend))
        .child(section_title(std::string(core::ui_text(language, core::text::block_map)), palette))
        .child(std::move(block_map));
}

OpenStorageFolder folder_opener(kelv::WeakEntity<StorageView> weak) {
    return [weak](const std::string& path, kelv::App& app) {
        weak.update(
            app, [&](StorageView&, StorageView::Cx& cx) { cx.emit(StorageRequest{StorageRequest::OpenFolder{path}}); });
    };
}

} // namespace

kelv::AnyElement StorageView::render(kelv::Window&, Cx& cx) {
    // Only the rows in view are built: a folder can show 200 of them.
    const std::size_t rows = entries ? entries->size() : 0;
    return kelv::virtual_list(cx, "storage-view", 1 + rows,
                              [](StorageView& self, const kelv::ItemPlace& at, kelv::Window&, Cx& cx) {
                                  return at.index == 0 ? self.render_header(cx)
                                                       : self.render_item(at.index - 1, at.width, cx);
                              })
        .track(list)
        .role("group")
        .flex_1()
        .min_h(0)
        .w_full()
        .pb(16);
}

kelv::AnyElement StorageView::render_header(Cx& cx) {
    const uikit::Palette& palette = inputs.palette;
    const core::UiLanguage language = inputs.language;
    const kelv::WeakEntity<StorageView> weak = cx.weak_entity();

    auto tools =
        kelv::div()
            .flex_row()
            .flex_none()
            .justify_end()
            .gap(8)
            .child(uikit::secondary_button({.on_click = ask(weak, {StorageRequest::OpenSync{}}),
                                            .id = "storage-sync",
                                            .label = std::string(core::ui_text(language, core::text::sync_folders)),
                                            .height = 28},
                                           palette))
            .child(uikit::secondary_button({.on_click = ask(weak, {StorageRequest::OpenCleanup{}}),
                                            .id = "storage-cleanup",
                                            .label = std::string(core::ui_text(language, core::text::clean_up_caches)),
                                            .height = 28,
                                            .enabled = folder.has_value()},
                                           palette));

    auto header = kelv::div().w_full().flex_col().gap(16).px(16).pt(16).pb(12).child(std::move(tools));
    if (!volumes.empty()) {
        auto rows = kelv::div().id("storage-volumes").flex_col().flex_none().gap(8);
        for (const VolumeUsage& volume : volumes)
            rows = std::move(rows).child(storage_volume_row(volume, palette, language));
        header = std::move(header).child(std::move(rows));
    }
    if (error) {
        header = std::move(header).child(
            kelv::text(*error).id("storage-error").text_size(13).text_color(uikit::hsla(palette.danger)));
    } else if (entries && entries->empty()) {
        header = std::move(header).child(kelv::text(std::string(core::ui_text(language, core::text::folder_is_empty)))
                                             .id("storage-empty")
                                             .text_size(13)
                                             .text_color(uikit::hsla(palette.text_secondary)));
    } else if (entries) {
        header = std::move(header).child(measured_folder(*entries, palette, language, folder_opener(weak)));
    }
    return header;
}

kelv::AnyElement StorageView::render_item(std::size_t position, float width, Cx& cx) {
    if (!entries || position >= entries->size()) return kelv::div();
    return kelv::div().w(width).flex_col().px(16).child(storage_item_row(
        (*entries)[position], position, bytes_sum, inputs.palette, inputs.language, folder_opener(cx.weak_entity())));
}

} // namespace vorna::ui
