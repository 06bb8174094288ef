#include "kelv/platform/platform_window.h"

#include <algorithm>

namespace kelv {

Bounds default_window_bounds(Bounds display) {
    Size size{std::min(display.size.width, 1536.f), std::min(display.size.height, 1095.f)};
    return {{display.origin.x + (display.size.width - size.width) / 2,
             display.origin.y + (display.size.height - size.height) / 2},
            size};
}

Bounds PlatformDisplay::default_bounds() const { return default_window_bounds(bounds()); }

}  // namespace kelv
