#include "ui/storage/storage_pieces.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/storage/treemap.h"
#include "core/text/placeholders.h"
#include "core/text/size_format.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "kelv/element/media.h"
#include "uikit/buttons.h"
#include "uikit/file_icon.h"

namespace vorna::ui {

namespace {

constexpr std::array<std::uint32_t, 8> kind_colors = {0x5b8def, 0xe5484d, 0x30a46c, 0xab6dd8,
                                                      0xf5a524, 0x8e8e93, 0x0090ff, 0x6e6e73};

// A rough width of a text: narrow per character before the wide scripts
// (from U+1100), wide from there on.
float estimated_width(std::string_view text, float narrow, float wide) {
    float width = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = base::decode_utf8(text, at, code);
        width += length != 0 && code >= 0x1100 ? wide : narrow;
        at += length != 0 ? length : 1;
    }
    return width;
}

kelv::Div open_on_click(kelv::Div element, const std::string& name, const std::string& path,
                        const OpenStorageFolder& open_folder) {
    return uikit::clickable(std::move(element), name, true,
                            uikit::click_handler([path, open_folder](const kelv::ClickEvent&, kelv::Window&,
                                                                     kelv::App& app) { open_folder(path, app); }));
}

} // namespace

uikit::Rgba storage_kind_color(core::FileGroup kind) {
    return uikit::rgb_hex(kind_colors.at(static_cast<std::size_t>(kind) % kind_colors.size()));
}

double volume_used_fraction(const VolumeUsage& volume) {
    if (volume.total_bytes == 0) return 0;
    const std::uint64_t used =
        volume.available_bytes > volume.total_bytes ? 0 : volume.total_bytes - volume.available_bytes;
    return std::min(1.0, static_cast<double>(used) / static_cast<double>(volume.total_bytes));
}

float item_share(std::uint64_t bytes, std::uint64_t sum) {
    return sum == 0 ? 0.f : static_cast<float>(bytes) / static_cast<float>(sum);
}

std::string share_percent_text(float share) {
    return fmt::format("{:.0f}%", static_cast<double>(share) * 100.0);
}

std::string item_size_text(core::UiLanguage language, const core::StorageEntry& item) {
    std::string size = core::format_byte_size(language, item.allocated);
    if (item.complete) return size;
    return core::fill_placeholders(core::ui_text(language, core::text::size_or_more), {{"size", size}});
}

std::vector<TreemapCell> storage_treemap_cells(std::span<const core::StorageEntry> items, core::UiLanguage language) {
    std::vector<std::size_t> laid_out;
    std::vector<double> sizes;
    for (std::size_t i = 0; i < items.size() && laid_out.size() < treemap_max_cells; ++i) {
        if (items[i].allocated == 0) continue;
        laid_out.push_back(i);
        sizes.push_back(static_cast<double>(items[i].allocated));
    }
    const std::vector<core::TreemapRect> rects =
        core::treemap_layout(sizes, {0, 0, treemap_units_wide, treemap_units_high});
    std::vector<TreemapCell> cells;
    for (std::size_t k = 0; k < laid_out.size(); ++k) {
        const core::TreemapRect& r = rects[k];
        const core::StorageEntry& item = items[laid_out[k]];
        TreemapCell cell{r.x, r.y, r.width, r.height, laid_out[k]};
        cell.show_name = r.height >= 20 && r.width >= 12 + estimated_width(item.name, 6.16f, 11);
        cell.show_size = cell.show_name && r.height >= 36 &&
                         r.width >= 12 + estimated_width(core::format_byte_size(language, item.allocated), 5.6f, 10);
        cells.push_back(cell);
    }
    return cells;
}

kelv::AnyElement storage_usage_bar(uikit::Rgba fill, float fraction, const uikit::Palette& palette) {
    const float shown = std::isfinite(fraction) ? std::clamp(fraction, 0.f, 1.f) : 0.f;
    return kelv::div()
        .w_full()
        .h(8)
        .rounded(9999)
        .overflow_hidden()
        .bg(uikit::hsla(palette.muted))
        .child(kelv::div().h_full().w(kelv::relative(shown)).rounded(9999).bg(uikit::hsla(fill)));
}

kelv::AnyElement storage_volume_row(const VolumeUsage& volume, const uikit::Palette& palette,
                                    core::UiLanguage language) {
    const std::string sizes =
        core::fill_placeholders(core::ui_text(language, core::text::volume_available_of_total),
                                {{"available", core::format_byte_size(language, volume.available_bytes)},
                                 {"total", core::format_byte_size(language, volume.total_bytes)}});
    auto header = kelv::div()
                      .flex_row()
                      .justify_between()
                      .gap(8)
                      .text_size(12)
                      .child(kelv::text(volume.name).font_weight(kelv::FontWeight::medium).truncate().min_w(0))
                      .child(kelv::text(sizes).text_color(uikit::hsla(palette.text_secondary)).flex_none());
    return kelv::div()
        .role("group")
        .aria_label(volume.name)
        .flex_col()
        .gap(4)
        .child(std::move(header))
        .child(storage_usage_bar(palette.accent, static_cast<float>(volume_used_fraction(volume)), palette));
}

std::optional<kelv::AnyElement> kind_bar_segment(const core::GroupTotal& kind, std::uint64_t grand_total) {
    if (kind.second == 0 || grand_total == 0) return std::nullopt;
    return kelv::div()
        .h_full()
        .flex_none()
        .w(kelv::relative(static_cast<float>(kind.second) / static_cast<float>(grand_total)))
        .bg(uikit::hsla(storage_kind_color(kind.first)));
}

kelv::AnyElement kind_legend_item(const core::GroupTotal& kind, uikit::Rgba text_color, core::UiLanguage language) {
    std::string label = std::string(core::ui_text(language, core::file_group_text(kind.first))) + " " +
                        core::format_byte_size(language, kind.second);
    return kelv::div()
        .flex_row()
        .items_center()
        .gap(5)
        .text_size(11)
        .text_color(uikit::hsla(text_color))
        .child(kelv::div().size(8).flex_none().rounded(9999).bg(uikit::hsla(storage_kind_color(kind.first))))
        .child(kelv::text(std::move(label)));
}

kelv::AnyElement treemap_block(const TreemapCell& cell, std::span<const core::StorageEntry> items, float layout_width,
                               float layout_height, core::UiLanguage language, const OpenStorageFolder& open_folder) {
    const core::StorageEntry& item = items[cell.item];
    auto inner = kelv::div()
                     .size_full()
                     .overflow_hidden()
                     .rounded(4)
                     .bg(uikit::hsla(storage_kind_color(item.group)))
                     .py(3)
                     .px(5)
                     .flex_col()
                     .text_color(kelv::rgb(0xFFFFFF));
    if (cell.show_name) {
        inner = std::move(inner).child(
            kelv::text(item.name).text_size(11).font_weight(kelv::FontWeight::semibold).whitespace_nowrap());
    }
    if (cell.show_size) {
        inner = std::move(inner).child(
            kelv::text(core::format_byte_size(language, item.allocated)).text_size(10).opacity(0.85f));
    }
    auto block = kelv::div()
                     .id(kelv::ElementId("treemap", cell.item))
                     .absolute()
                     .left(kelv::relative(cell.x / layout_width))
                     .top(kelv::relative(cell.y / layout_height))
                     .w(kelv::relative(cell.width / layout_width))
                     .h(kelv::relative(cell.height / layout_height))
                     .p(1)
                     .child(std::move(inner));
    if (!item.is_folder) return std::move(block).role("img").aria_label(item.name);
    block = std::move(block).hover([](kelv::Style& style) { style.opacity = 0.85f; });
    return open_on_click(std::move(block), item.name, item.path, open_folder);
}

kelv::AnyElement storage_item_row(const core::StorageEntry& item, std::size_t position, std::uint64_t bytes_sum,
                                  const uikit::Palette& palette, core::UiLanguage language,
                                  const OpenStorageFolder& open_folder) {
    const float share = item_share(item.size, bytes_sum);
    auto row = kelv::div()
                   .id(kelv::ElementId("storage", position))
                   .w_full()
                   .h(34)
                   .flex_none()
                   .px(6)
                   .flex_row()
                   .items_center()
                   .gap(10)
                   .rounded(6)
                   .child(uikit::kind_glyph(uikit::file_kind_of(item.name, item.is_folder), palette, std::nullopt, 18))
                   .child(kelv::div().w(200).flex_none().text_size(13).child(kelv::text(item.name).truncate()))
                   .child(kelv::div().flex_1().min_w(0).child(
                       storage_usage_bar(storage_kind_color(item.group), share, palette)))
                   .child(kelv::div()
                              .w(84)
                              .flex_none()
                              .text_size(12)
                              .text_align(kelv::TextAlign::right)
                              .text_color(uikit::hsla(palette.text_secondary))
                              .child(kelv::text(item_size_text(language, item))))
                   .child(kelv::div()
                              .w(42)
                              .flex_none()
                              .text_size(11)
                              .text_align(kelv::TextAlign::right)
                              .text_color(uikit::hsla(palette.text_faint))
                              .child(kelv::text(share_percent_text(share))));
    if (!item.is_folder) return std::move(row).role("row").aria_label(item.name);
    const kelv::Hsla hover = uikit::hsla(palette.hover);
    row = std::move(row).hover([hover](kelv::Style& style) { style.background = hover; });
    return open_on_click(std::move(row), item.name, item.path, open_folder);
}

} // namespace vorna::ui
