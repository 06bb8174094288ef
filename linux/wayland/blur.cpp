#include "linux/wayland/blur.h"

#include <algorithm>
#include <cmath>

#include <wayland-client.h>

#include "linux/log/log.h"
#include "linux/wayland/protocols/blur-client.h"
#include "linux/wayland/protocols/ext-background-effect-v1-client.h"
#include "linux/wayland/window.h"

namespace kelv::linux_platform {
namespace {

std::int32_t row_inset(std::int32_t radius, std::int32_t row) {
    if (row >= radius) {
        return 0;
    }
    const double r = radius;
    const double from_centre = r - (row + 0.5);
    const double inset = std::ceil(r - std::sqrt(r * r - from_centre * from_centre) - 0.5);
    if (std::isnan(inset)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(inset, -2147483648.0, 2147483647.0));
}

} // namespace

GeometryRect effect_geometry(kelv::Size content, Tiling tiling, float inset) {
    const auto rect = window_geometry(content, tiling, inset);
    return {truncate_to_i32(rect.origin.x), truncate_to_i32(rect.origin.y),
            std::max(0, truncate_to_i32(rect.size.width)), std::max(0, truncate_to_i32(rect.size.height))};
}

std::vector<GeometryRect> rounded_blur_rects(GeometryRect area, std::array<float, 4> radii) {
    std::array<std::int32_t, 4> r{};
    for (std::size_t i = 0; i < 4; ++i) {
        r[i] = std::min({std::max(0, truncate_to_i32(radii[i])), area.width / 2, area.height / 2});
    }
    const auto [tl, tr, br, bl] = r;
    std::vector<GeometryRect> rows;
    const std::int32_t top = std::max(tl, tr);
    for (std::int32_t k = 0; k < top; ++k) {
        const auto left = row_inset(tl, k);
        const auto right = row_inset(tr, k);
        if (area.width - (left + right) > 0) {
            rows.push_back({area.x + left, area.y + k, area.width - left - right, 1});
        }
    }
    const std::int32_t bottom = std::max(bl, br);
    for (std::int32_t k = 0; k < bottom; ++k) {
        const auto left = row_inset(bl, k);
        const auto right = row_inset(br, k);
        if (area.width - (left + right) > 0) {
            rows.push_back({area.x + left, area.y + area.height - 1 - k, area.width - left - right, 1});
        }
    }
    if (area.height - top - bottom > 0) {
        rows.push_back({area.x, area.y + top, area.width, area.height - top - bottom});
    }
    return rows;
}

void update_surface_effects(WaylandWindowState& window) {
    if (window.released || window.surface == nullptr) {
        return;
    }
    const auto area = effect_geometry(window.bounds.size, window.tiling, window.effective_inset());
    auto* region = wl_compositor_create_region(reinterpret_cast<wl_compositor*>(window.compositor));
    const bool blurred = window.background == kelv::WindowBackgroundAppearance::blurred;
    if (window.background == kelv::WindowBackgroundAppearance::opaque && window.decorations == DecorationMode::server) {
        wl_region_add(region, area.x, area.y, area.width, area.height);
        wl_surface_set_opaque_region(window.surface, region);
    } else {
        wl_surface_set_opaque_region(window.surface, nullptr);
    }
    if (window.background_effect_manager != nullptr) {
        if (blurred) {
            if (window.background_effect == nullptr) {
                log(LogLevel::debug, wayland_window_log_target, "Using ext-background-effect protocol");
                window.background_effect = ext_background_effect_manager_v1_get_background_effect(
                    reinterpret_cast<ext_background_effect_manager_v1*>(window.background_effect_manager),
                    window.surface);
            }
            if (area.width > 0 && area.height > 0) {
                for (const auto& row : rounded_blur_rects(area, window.corner_radii)) {
                    wl_region_add(region, row.x, row.y, row.width, row.height);
                }
            }
            ext_background_effect_surface_v1_set_blur_region(window.background_effect, region);
        } else if (window.background_effect != nullptr) {
            ext_background_effect_surface_v1_destroy(window.background_effect);
            window.background_effect = nullptr;
        }
    } else if (window.kde_blur_manager != nullptr) {
        auto* manager = reinterpret_cast<org_kde_kwin_blur_manager*>(window.kde_blur_manager);
        if (blurred) {
            if (window.kde_blur == nullptr) {
                log(LogLevel::debug, wayland_window_log_target, "Using kde-blur protocol");
                window.kde_blur = org_kde_kwin_blur_manager_create(manager, window.surface);
            }
            org_kde_kwin_blur_commit(window.kde_blur);
        } else {
            org_kde_kwin_blur_manager_unset(manager, window.surface);
            if (window.kde_blur != nullptr) {
                org_kde_kwin_blur_release(window.kde_blur);
                window.kde_blur = nullptr;
            }
        }
    }
    wl_region_destroy(region);
}

} // namespace kelv::linux_platform
