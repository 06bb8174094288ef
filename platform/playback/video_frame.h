// One display-sized picture of a video, shared by the frame readers, the
// playback and the views that show it.
#pragma once

#include <cstdint>
#include <string>

namespace vorna::platform::playback {

// 480 × 270 BGRA, rows top to bottom, and the time it shows.
struct VideoFrame {
    std::string bgra;
    double seconds = 0.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

} // namespace vorna::platform::playback
