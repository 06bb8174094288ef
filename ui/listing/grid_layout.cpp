#include "ui/listing/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace vorna::ui {

GridLayout grid_layout(float listing_width, double tile_size, bool gallery, std::size_t count) {
    const float tile = static_cast<float>(tile_size);
    const float available = std::max(listing_width - 2 * grid_side_padding, 128.f);
    const float icon = std::max(0.74f * tile, 70.f);
    const float pitch = gallery ? tile + grid_tile_gap : icon_grid_pitch;
    const float widest = gallery ? 1.5f * tile : 168.f;
    GridLayout layout;
    layout.count = count;
    layout.gallery = gallery;
    layout.icon_size = icon;
    layout.content_height = gallery ? icon + 74 : 132;
    layout.row_gap = gallery ? 14 : 6;
    layout.columns = std::max<std::size_t>(static_cast<std::size_t>(std::floor((available + grid_tile_gap) / pitch)), 1);
    const float columns = static_cast<float>(layout.columns);
    layout.tile_width = std::max(std::min((available - grid_tile_gap * (columns - 1)) / columns, widest), 0.f);
    return layout;
}

std::size_t grid_move(std::optional<std::size_t> from, std::size_t count, std::size_t columns, GridMove move) {
    const std::size_t last = count - 1;
    if (!from) return move == GridMove::down || move == GridMove::right ? 0 : last;
    const std::size_t at = std::min(*from, last);
    columns = std::max<std::size_t>(columns, 1);
    switch (move) {
    case GridMove::up: return at >= columns ? at - columns : at;
    case GridMove::down:
        if (at + columns <= last) return at + columns;
        return at / columns < last / columns ? last : at;
    case GridMove::left: return at > 0 ? at - 1 : at;
    case GridMove::right: return at < last ? at + 1 : at;
    }
    return at;
}

std::vector<kelv::AnyElement> grid_rows(const GridLayout& layout, std::size_t first, std::size_t end,
                                        const GridTileBuilder& tile) {
    std::vector<kelv::AnyElement> rows;
    rows.reserve(end > first ? end - first : 0);
    for (std::size_t r = first; r < end; ++r) {
        auto row = kelv::div()
                       .flex()
                       .flex_row()
                       .w_full()
                       .h(layout.row_height())
                       .flex_none()
                       .px(grid_side_padding)
                       .items_start()
                       .gap(grid_tile_gap);
        const std::size_t from = r * layout.columns;
        const std::size_t to = std::min((r + 1) * layout.columns, layout.count);
        for (std::size_t index = from; index < to; ++index) row = std::move(row).child(tile(index, layout));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vorna::ui
