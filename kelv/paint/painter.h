#pragma once
// Paints a laid-out element tree with Cairo: shadows, backgrounds, per-side borders,
// per-corner radii, opacity, clipping of hidden and scrolling boxes, then deferred
// elements (overlays) above everything, lowest priority first.

#include <expected>
#include <filesystem>

#include "kelv/layout/element_tree.h"
#include "kelv/paint/paint_context.h"
#include "kelv/platform/error.h"

namespace kelv {

// Paints `root` and its overlays; with `limit`, only elements whose painting reaches into it
// (the caller clips the Cairo context to the area being repainted).
void paint_tree(Element& root, PaintContext& cx, std::optional<Bounds> limit = std::nullopt);

// The part of `clip` that painting `e` can touch: its box, its shadows, and text that runs
// on past the box.
Bounds paint_reach(const Element& e, Bounds clip);

// Traces a rounded rectangle path.
void rounded_rect_path(cairo_t* cr, Bounds b, Corners<float> radii);

// Writes premultiplied B G R A pixels (Cairo ARGB32) as a PNG file.
[[nodiscard]] std::expected<void, Error> write_png(const std::filesystem::path& path, const uint8_t* bgra, int width, int height,
                                     int stride);

}  // namespace kelv
