// The icon and gallery grids: how many tiles fit a row, how large they are,
// and the rows the grid's virtual list builds for a visible range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kelv/element/element.h"

namespace vorna::ui {

struct GridLayout {
    std::size_t count = 0;   // entries shown
    std::size_t columns = 1; // tiles per row, at least 1
    float tile_width = 0;
    float icon_size = 0;
    float content_height = 0; // height of a row's tiles
    float row_gap = 0;        // added below every row
    bool gallery = false;

    std::size_t rows() const { return columns == 0 ? 0 : (count + columns - 1) / columns; }
    float row_height() const { return content_height + row_gap; }
};

inline constexpr float icon_grid_pitch = 136;
inline constexpr float grid_side_padding = 16;
// Space above the first row. The list holds it rather than row 0, so the rows
// all keep their pitch and the first row's tiles stay clear of the second's.
inline constexpr float grid_first_row_padding = 14;
inline constexpr float grid_tile_gap = 8;

// The grid for a listing `listing_width` px wide, tile size `tile_size`.
GridLayout grid_layout(float listing_width, double tile_size, bool gallery, std::size_t count);

// An arrow key in the grid: Up and Down go a row, Left and Right an entry.
enum class GridMove : std::uint8_t { up, down, left, right };

// The entry an arrow key moves the cursor to among `count` entries in rows of
// `columns`. Down from a row above a short last row lands on the last entry;
// at an edge the cursor stays. Without a cursor, Down and Right take the first
// entry and Up and Left the last. `count` is not 0.
std::size_t grid_move(std::optional<std::size_t> from, std::size_t count, std::size_t columns, GridMove move);

// Builds the tile of entry `index`.
using GridTileBuilder = std::function<kelv::AnyElement(std::size_t index, const GridLayout& layout)>;

// One row element per row index in [first, end), in order.
std::vector<kelv::AnyElement> grid_rows(const GridLayout& layout, std::size_t first, std::size_t end,
                                        const GridTileBuilder& tile);

} // namespace vorna::ui
