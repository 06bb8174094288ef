#include "linux/wayland/outputs.h"

namespace kelv::linux_platform {
namespace {
constexpr std::uint32_t mode_current = 1;
constexpr std::uint32_t mode_defined_flags = 1 | 2; // current, preferred
} // namespace

void apply_output_geometry(InProgressOutput& output, std::int32_t x, std::int32_t y, std::int32_t subpixel) {
    output.position = std::pair{x, y};
    if (subpixel >= 0 && subpixel <= 5) {
        output.subpixel = subpixel;
    }
}

void apply_output_mode(InProgressOutput& output, std::uint32_t flags, std::int32_t width, std::int32_t height,
                       std::int32_t refresh_millihertz) {
    if ((flags & ~mode_defined_flags) != 0 || (flags & mode_current) == 0) {
        return;
    }
    output.size = std::pair{width, height};
    const double hertz = refresh_millihertz / 1000.0;
    if (hertz > 0) {
        output.refresh_interval = std::chrono::duration<double>(1.0 / hertz);
    } else {
        output.refresh_interval.reset();
    }
}

std::optional<WaylandOutput> finish_output(const InProgressOutput& output) {
    if (!output.position || !output.size) {
        return std::nullopt;
    }
    return WaylandOutput{output.name,
                         output.refresh_interval,
                         {output.position->first, output.position->second, output.size->first, output.size->second},
                         output.subpixel,
                         output.scale.value_or(1)};
}

} // namespace kelv::linux_platform
