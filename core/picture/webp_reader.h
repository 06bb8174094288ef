// WebP pictures, decoded by libwebp after their header is checked.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

bool is_webp(std::span<const std::uint8_t> file);

// Lossy or lossless, still pictures only.
PictureResult decode_webp(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
