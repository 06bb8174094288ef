// GIF pictures, decoded by giflib after their header is checked: the first
// frame on the picture's canvas; later frames are never read.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

bool is_gif(std::span<const std::uint8_t> file);

PictureResult decode_gif(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
