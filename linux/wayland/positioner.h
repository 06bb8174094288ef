// Where a popup goes: the xdg_positioner values built from the popup's
// placement, its parent's window geometry and its size. The anchor
// rectangle is clamped into the parent's geometry and the size kept at least
// 1 by 1, so no placement can make the compositor end the connection.
#pragma once

#include <cstdint>

#include "kelv/geometry/geometry.h"
#include "kelv/platform/platform_types.h"

struct xdg_positioner;
struct xdg_wm_base;

namespace kelv::linux_platform {

using PopupPlacement = kelv::PopupPlacement;

struct PositionerValues {
    std::int32_t width = 0, height = 0;
    std::int32_t anchor_x = 0, anchor_y = 0, anchor_width = 0, anchor_height = 0;
    std::uint32_t anchor = 0, gravity = 0, constraint_adjustment = 0;
    std::int32_t offset_x = 0, offset_y = 0;
    friend bool operator==(const PositionerValues&, const PositionerValues&) = default;
};

// `parent_geometry` is the parent's window geometry (zero for a popup without a parent).
PositionerValues popup_positioner_values(const PopupPlacement& placement, kelv::Bounds parent_geometry, float width,
                                         float height);

// A positioner with those values; the caller uses it once and destroys it.
xdg_positioner* build_popup_positioner(xdg_wm_base* wm_base, const PositionerValues& values);

} // namespace kelv::linux_platform
