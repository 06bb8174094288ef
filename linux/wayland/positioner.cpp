#include "linux/wayland/positioner.h"

#include <cmath>

#include <wayland-client.h>

#include "linux/wayland/configure.h"
#include "linux/wayland/protocols/xdg-shell-client.h"

namespace kelv::linux_platform {
namespace {
// min and max that ignore a not-a-number operand.
float min_of(float a, float b) { return std::fmin(a, b); }
float max_of(float a, float b) { return std::fmax(a, b); }
} // namespace

PositionerValues popup_positioner_values(const PopupPlacement& placement, kelv::Bounds parent_geometry, float width,
                                         float height) {
    PositionerValues values;
    values.width = truncate_to_i32(max_of(width, 1.0f));
    values.height = truncate_to_i32(max_of(height, 1.0f));
    const float rx = placement.anchor_rect.origin.x - parent_geometry.origin.x;
    const float ry = placement.anchor_rect.origin.y - parent_geometry.origin.y;
    const float ax = max_of(0.0f, min_of(rx, parent_geometry.size.width - 1.0f));
    const float ay = max_of(0.0f, min_of(ry, parent_geometry.size.height - 1.0f));
    const float right = max_of(ax + 1.0f, min_of(parent_geometry.size.width, rx + placement.anchor_rect.size.width));
    const float bottom =
        max_of(ay + 1.0f, min_of(parent_geometry.size.height, ry + placement.anchor_rect.size.height));
    values.anchor_x = truncate_to_i32(ax);
    values.anchor_y = truncate_to_i32(ay);
    values.anchor_width = truncate_to_i32(right - ax);
    values.anchor_height = truncate_to_i32(bottom - ay);
    values.anchor = placement.anchor;
    values.gravity = placement.gravity;
    values.constraint_adjustment = placement.constraint_adjustment & 0x3f;
    values.offset_x = truncate_to_i32(placement.offset.x);
    values.offset_y = truncate_to_i32(placement.offset.y);
    return values;
}

xdg_positioner* build_popup_positioner(xdg_wm_base* wm_base, const PositionerValues& values) {
    xdg_positioner* positioner = xdg_wm_base_create_positioner(wm_base);
    xdg_positioner_set_size(positioner, values.width, values.height);
    xdg_positioner_set_anchor_rect(positioner, values.anchor_x, values.anchor_y, values.anchor_width,
                                   values.anchor_height);
    xdg_positioner_set_anchor(positioner, values.anchor);
    xdg_positioner_set_gravity(positioner, values.gravity);
    xdg_positioner_set_constraint_adjustment(positioner, values.constraint_adjustment);
    xdg_positioner_set_offset(positioner, values.offset_x, values.offset_y);
    return positioner;
}

} // namespace kelv::linux_platform
