#include "core/storage/treemap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorna::core {

namespace {

bool counts(double size) { return std::isfinite(size) && size > 0; }

struct Box {
    double x, y, width, height;
};

// The worse of the row's two extreme aspect ratios when laid along a side
// whose square is s2; infinite when the row has an empty item.
double worst(std::span<const double> row, double s2) {
    double sum = 0;
    double largest = -std::numeric_limits<double>::infinity();
    double smallest = std::numeric_limits<double>::infinity();
    for (double area : row) {
        sum += area;
        largest = std::max(largest, area);
        smallest = std::min(smallest, area);
    }
    if (sum <= 0 || smallest <= 0) return std::numeric_limits<double>::infinity();
    return std::max(s2 * largest / (sum * sum), (sum * sum) / (s2 * smallest));
}

float narrow(double value) { return std::isfinite(value) ? static_cast<float>(value) : 0.0F; }

} // namespace

std::vector<TreemapRect> treemap_layout(std::span<const double> sizes, TreemapRect target) {
    const std::size_t count = sizes.size();
    std::vector<Box> boxes(count, Box{0, 0, 0, 0});
    double total = -0.0;
    for (double size : sizes) {
        if (counts(size)) total += size;
    }
    double x = target.x;
    double y = target.y;
    double w = target.width;
    double h = target.height;
    const bool usable = std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0 &&
                        h > 0 && total > 0;
    if (usable) {
        const double scale = (w * h) / total;
        std::vector<double> areas(count);
        for (std::size_t k = 0; k < count; ++k) areas[k] = counts(sizes[k]) ? sizes[k] * scale : 0.0;

        std::size_t i = 0;
        while (i < count && w > 0 && h > 0) {
            std::size_t end = i + 1; // one past the row
            if (end < count) {
                const double side = std::min(w, h);
                const double s2 = side * side;
                while (end < count) {
                    const std::span<const double> row(areas.data() + i, end - i);
                    const std::span<const double> longer(areas.data() + i, end - i + 1);
                    if (worst(row, s2) < worst(longer, s2)) break;
                    ++end;
                }
            }
            double sum = 0;
            for (std::size_t k = i; k < end; ++k) sum += areas[k];
            if (w >= h) {
                const double t = sum / h;
                double c = y;
                for (std::size_t k = i; k < end; ++k) {
                    const double length = t > 0 ? areas[k] / t : 0.0;
                    boxes[k] = Box{x, c, t, length};
                    c += length;
                }
                x += t;
                w = std::max(w - t, 0.0);
            } else {
                const double t = sum / w;
                double c = x;
                for (std::size_t k = i; k < end; ++k) {
                    const double length = t > 0 ? areas[k] / t : 0.0;
                    boxes[k] = Box{c, y, length, t};
                    c += length;
                }
                y += t;
                h = std::max(h - t, 0.0);
            }
            i = end;
        }
        // Items left once the region is used up keep their all-zero boxes.
    }
    std::vector<TreemapRect> rects;
    rects.reserve(count);
    for (const Box& box : boxes) {
        rects.push_back(TreemapRect{narrow(box.x), narrow(box.y), narrow(box.width), narrow(box.height)});
    }
    return rects;
}

} // namespace vorna::core
