// JPEG pictures, decoded by libjpeg-turbo after their header is checked.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

bool is_jpeg(std::span<const std::uint8_t> file);

// Baseline and progressive, grey, colour and CMYK, as 8-bit RGBA. A file that
// ends before its last scan is refused rather than shown half grey.
PictureResult decode_jpeg(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
