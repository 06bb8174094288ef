// What a compositor's configure means for a window, kept apart from the
// protocol objects: the pending record the role events fill, the window
// geometry sent back, and the new content size a configure gives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kelv/geometry/geometry.h"
#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

using Tiling = kelv::Tiling;

struct PendingConfigure {
    std::optional<kelv::Size> size;
    Tiling tiling;
    bool fullscreen = false;
    bool maximized = false;
    bool resizing = false;
    bool suspended = false;
    friend bool operator==(const PendingConfigure&, const PendingConfigure&) = default;
};

// An xdg_toplevel configure: its size (none when either side is 0) and its
// states array (a trailing partial value is ignored).
PendingConfigure pending_from_toplevel(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> states);

// Whole numbers for the protocol: fractions cut, saturating, not-a-number 0.
std::int32_t truncate_to_i32(float value);
// Rounded to nearest, halves away from zero, then saturating like above.
std::int32_t round_to_i32(float value);
std::uint32_t truncate_to_u32(float value);

struct GeometryRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const GeometryRect&, const GeometryRect&) = default;
};

// The part of the content that is the window proper: client-side shadows
// (the inset) stay outside it on every edge that is not tiled.
kelv::Bounds window_geometry(kelv::Size content, Tiling tiling, float inset);
// The same as sent to the compositor: whole numbers, at least 1 by 1.
GeometryRect geometry_request(kelv::Size content, Tiling tiling, float inset);

// The window's side of applying a configure.
struct ConfigureState {
    kelv::Size content;
    kelv::Size windowed;
    Tiling tiling;
    float inset = 0; // the client inset while decorations are client-drawn
    bool fullscreen = false;
    bool maximized = false;
    bool suspended = false;
    bool resize_throttle = false;
};

struct ConfigureOutcome {
    std::optional<kelv::Size> new_size; // to apply, unless acknowledged early
    bool acknowledged_early = false;     // a second resize before the next frame
    bool size_changed = false;
    bool fullscreen_changed = false;
    bool maximized_changed = false;
    bool suspended_changed = false;
};

// Takes the pending configure into the state and says what follows from it.
ConfigureOutcome take_configure(ConfigureState& state, const PendingConfigure& pending);

// The renderer's size in device pixels.
std::pair<std::int32_t, std::int32_t> drawable_size(kelv::Size content, float scale);

} // namespace kelv::linux_platform
