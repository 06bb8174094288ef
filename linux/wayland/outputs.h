// The displays of a Wayland session: each bound wl_output describes itself
// in a burst of events closed by `done`; the burst is gathered here and
// published as a finished record. Also the choice of a window's display and
// scale among the outputs its surface has entered.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace kelv::linux_platform {

struct OutputBounds {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const OutputBounds&, const OutputBounds&) = default;
};

struct InProgressOutput {
    std::optional<std::string> name;
    std::optional<std::int32_t> scale;
    std::optional<std::chrono::duration<double>> refresh_interval;
    std::optional<std::pair<std::int32_t, std::int32_t>> position;
    std::optional<std::pair<std::int32_t, std::int32_t>> size;
    std::optional<std::int32_t> subpixel;
};

struct WaylandOutput {
    std::optional<std::string> name;
    std::optional<std::chrono::duration<double>> refresh_interval;
    OutputBounds bounds;
    std::optional<std::int32_t> subpixel;
    std::int32_t scale = 1;
    friend bool operator==(const WaylandOutput&, const WaylandOutput&) = default;
};

inline constexpr std::int32_t subpixel_horizontal_bgr = 3;

// The events of one output, each folded into its in-progress record.
void apply_output_geometry(InProgressOutput& output, std::int32_t x, std::int32_t y, std::int32_t subpixel);
// Only the current mode counts, and only when every flag bit is a defined one.
void apply_output_mode(InProgressOutput& output, std::uint32_t flags, std::int32_t width, std::int32_t height,
                       std::int32_t refresh_millihertz);
// The finished record at `done`; none until a position and a current mode arrived.
std::optional<WaylandOutput> finish_output(const InProgressOutput& output);

// A window's current display: the entered output with the largest scale; on a
// tie the current one stays. Returns the window's integer scale (1 with no output).
template <class Id>
std::int32_t primary_output_scale(std::optional<std::pair<Id, WaylandOutput>>& current,
                                  const std::map<Id, WaylandOutput>& entered) {
    auto candidate = std::move(current);
    current.reset();
    if (candidate && !entered.contains(candidate->first)) {
        candidate.reset();
    }
    std::int32_t scale = 1;
    for (const auto& [id, output] : entered) {
        scale = std::max(scale, output.scale);
        if (!candidate || output.scale > candidate->second.scale) {
            candidate = std::pair{id, output};
        }
    }
    current = std::move(candidate);
    return scale;
}

} // namespace kelv::linux_platform
