#include "linux/wayland/configure.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace kelv::linux_platform {
namespace {
enum ToplevelState : std::uint32_t {
    maximized = 1,
    fullscreen = 2,
    resizing = 3,
    tiled_left = 5,
    tiled_right = 6,
    tiled_top = 7,
    tiled_bottom = 8,
    suspended = 9,
};

template <class T> T saturate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(value);
}
} // namespace

PendingConfigure pending_from_toplevel(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> states) {
    PendingConfigure pending;
    for (std::size_t at = 0; at + sizeof(std::uint32_t) <= states.size(); at += sizeof(std::uint32_t)) {
        std::uint32_t state = 0;
        std::memcpy(&state, states.data() + at, sizeof state);
        switch (state) {
        case maximized: pending.maximized = true; break;
        case fullscreen: pending.fullscreen = true; break;
        case resizing: pending.resizing = true; break;
        case tiled_left: pending.tiling.left = true; break;
        case tiled_right: pending.tiling.right = true; break;
        case tiled_top: pending.tiling.top = true; break;
        case tiled_bottom: pending.tiling.bottom = true; break;
        case suspended: pending.suspended = true; break;
        default: break; // activated follows keyboard focus; constraints are not used
        }
    }
    if (pending.maximized || pending.fullscreen) {
        pending.tiling = {true, true, true, true};
    }
    if (width != 0 && height != 0) {
        pending.size = kelv::Size{static_cast<float>(width), static_cast<float>(height)};
    }
    return pending;
}

std::int32_t truncate_to_i32(float value) { return saturate<std::int32_t>(std::trunc(static_cast<double>(value))); }
std::int32_t round_to_i32(float value) { return saturate<std::int32_t>(std::round(static_cast<double>(value))); }
std::uint32_t truncate_to_u32(float value) { return saturate<std::uint32_t>(std::trunc(static_cast<double>(value))); }

kelv::Bounds window_geometry(kelv::Size content, Tiling tiling, float inset) {
    kelv::Bounds rect;
    rect.origin.x = tiling.left ? 0 : inset;
    rect.origin.y = tiling.top ? 0 : inset;
    rect.size.width = content.width - (tiling.left ? 0 : inset) - (tiling.right ? 0 : inset);
    rect.size.height = content.height - (tiling.top ? 0 : inset) - (tiling.bottom ? 0 : inset);
    return rect;
}

GeometryRect geometry_request(kelv::Size content, Tiling tiling, float inset) {
    const auto rect = window_geometry(content, tiling, inset);
    return {truncate_to_i32(rect.origin.x), truncate_to_i32(rect.origin.y),
            std::max(1, truncate_to_i32(rect.size.width)), std::max(1, truncate_to_i32(rect.size.height))};
}

ConfigureOutcome take_configure(ConfigureState& state, const PendingConfigure& pending) {
    ConfigureOutcome outcome;
    const bool was_fullscreen = state.fullscreen;
    const bool was_maximized = state.maximized;
    const bool was_suspended = state.suspended;
    state.fullscreen = pending.fullscreen;
    state.maximized = pending.maximized;
    state.tiling = pending.tiling;
    state.suspended = pending.suspended;

    if (pending.resizing && state.resize_throttle) {
        outcome.acknowledged_early = true;
        outcome.new_size = pending.size;
    } else {
        if (pending.resizing) {
            state.resize_throttle = true;
        }
        if (state.fullscreen || state.maximized) {
            outcome.new_size = pending.size;
        } else if (was_maximized) {
            outcome.new_size = state.windowed;
        } else if (pending.size) {
            const float horizontal = (state.tiling.left ? 0 : state.inset) + (state.tiling.right ? 0 : state.inset);
            const float vertical = (state.tiling.top ? 0 : state.inset) + (state.tiling.bottom ? 0 : state.inset);
            outcome.new_size = kelv::Size{pending.size->width + horizontal, pending.size->height + vertical};
            state.windowed = *outcome.new_size;
        }
    }
    outcome.size_changed = outcome.new_size && (outcome.new_size->width != state.content.width ||
                                                outcome.new_size->height != state.content.height);
    outcome.fullscreen_changed = was_fullscreen != state.fullscreen;
    outcome.maximized_changed = was_maximized != state.maximized;
    outcome.suspended_changed = was_suspended != state.suspended;
    return outcome;
}

std::pair<std::int32_t, std::int32_t> drawable_size(kelv::Size content, float scale) {
    return {round_to_i32(content.width * scale), round_to_i32(content.height * scale)};
}

} // namespace kelv::linux_platform
