// Squarified treemap: one rectangle per size, areas proportional to the
// sizes, rows grown while their worst aspect ratio does not get worse.
#pragma once

#include <span>
#include <vector>

namespace vorna::core {

// x and y are the top-left corner.
struct TreemapRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const TreemapRect&) const = default;
};

// Exactly one rectangle per size, in the same order. Sizes that are not
// finite and positive take no area; a target that is not finite or has no
// area, or sizes with no positive total, give all-zero rectangles.
std::vector<TreemapRect> treemap_layout(std::span<const double> sizes, TreemapRect target);

} // namespace vorna::core
