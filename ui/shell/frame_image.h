// A decoded video frame (RGBA, four bytes a pixel, rows top to bottom) as an
// image the window can draw; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "kelv/element/media.h"

namespace vorna::ui {

// Too few bytes for the size, or a size whose byte count overflows, give a
// transparent 1 x 1 image; extra bytes are dropped. Every call gives an
// image with a new id.
std::shared_ptr<const kelv::ImageData> rgba_frame_to_image(std::uint32_t width, std::uint32_t height,
                                                           std::span<const std::uint8_t> rgba);

} // namespace vorna::ui
