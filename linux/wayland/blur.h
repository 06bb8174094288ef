// The surface effects of a window's background: which part is opaque, and
// the region the compositor blurs behind a blurred background, with rounded
// corners approximated by one-pixel rows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "linux/wayland/configure.h"

namespace kelv::linux_platform {

struct WaylandWindowState;

// Rows of the rounded rectangle (x, y, width, height) with corner radii
// top-left, top-right, bottom-right, bottom-left; all radii 0 give the rectangle itself.
std::vector<GeometryRect> rounded_blur_rects(GeometryRect area, std::array<float, 4> radii);

// The window geometry as the effects use it: whole numbers, never negative.
GeometryRect effect_geometry(kelv::Size content, Tiling tiling, float inset);

// Sends the opaque region and the blur state for the window's current
// background; they take effect with the surface's next commit.
void update_surface_effects(WaylandWindowState& window);

} // namespace kelv::linux_platform
