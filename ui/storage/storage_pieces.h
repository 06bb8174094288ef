// The pieces the storage view repeats once per record: a volume's row, a
// segment of the kind bar and an entry of its legend, a block of the block
// map and a row of the item list, and the values they are drawn from. Each
// reads only what it is given; clicks on folders go to `open_folder`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/storage/storage_by_kind.h"
#include "core/text/ui_language.h"
#include "kelv/element/element.h"
#include "ui/storage/storage_scan.h"
#include "uikit/palette.h"

namespace vorna::ui {

using OpenStorageFolder = std::function<void(const std::string& path, kelv::App& app)>;

// The block map is laid out in these units and drawn at full width, this high.
inline constexpr float treemap_units_wide = 800;
inline constexpr float treemap_units_high = 240;
inline constexpr std::size_t treemap_max_cells = 120;

// A kind's colour, the same in the light and dark palettes.
uikit::Rgba storage_kind_color(core::FileGroup kind);

struct TreemapCell {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    std::size_t item = 0; // position in the item list
    bool show_name = false;
    bool show_size = false;
    bool operator==(const TreemapCell&) const = default;
};

// The used share of a volume, 0 to 1: 0 without a size, and 0 when more is
// available than the volume holds.
double volume_used_fraction(const VolumeUsage& volume);
// bytes ÷ sum, 0 when the sum is 0.
float item_share(std::uint64_t bytes, std::uint64_t sum);
// The share as a whole percentage: 0.374 gives "37%".
std::string share_percent_text(float share);
// The space on disk; a folder whose walk stopped early is "… or more".
std::string item_size_text(core::UiLanguage language, const core::StorageEntry& item);
// The blocks of the first items that take space on disk, in the 800 × 240
// units; a block names its item when the name fits and then shows its size
// when that fits below it.
std::vector<TreemapCell> storage_treemap_cells(std::span<const core::StorageEntry> items, core::UiLanguage language);

// An 8 px track in the subtle surface with a fill of the fraction (clamped to 0..1).
kelv::AnyElement storage_usage_bar(uikit::Rgba fill, float fraction, const uikit::Palette& palette);
kelv::AnyElement storage_volume_row(const VolumeUsage& volume, const uikit::Palette& palette,
                                    core::UiLanguage language);
// None for a kind without bytes or when the grand total is 0.
std::optional<kelv::AnyElement> kind_bar_segment(const core::GroupTotal& kind, std::uint64_t grand_total);
kelv::AnyElement kind_legend_item(const core::GroupTotal& kind, uikit::Rgba text_color, core::UiLanguage language);
kelv::AnyElement treemap_block(const TreemapCell& cell, std::span<const core::StorageEntry> items, float layout_width,
                               float layout_height, core::UiLanguage language, const OpenStorageFolder& open_folder);
kelv::AnyElement storage_item_row(const core::StorageEntry& item, std::size_t position, std::uint64_t bytes_sum,
                                  const uikit::Palette& palette, core::UiLanguage language,
                                  const OpenStorageFolder& open_folder);

} // namespace vorna::ui
