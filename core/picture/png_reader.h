// PNG pictures, decoded by libpng after their header is checked.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

bool is_png(std::span<const std::uint8_t> file);

// Any bit depth and colour type, interlaced or not, as 8-bit RGBA.
PictureResult decode_png(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
