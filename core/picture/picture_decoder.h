// Pictures from outside, recognised from their content and decoded by the
// reader of their format under the given limits.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

// PNG, JPEG, GIF, WebP, BMP, QOI, ICO or TGA. Anything else is "the picture
// format is not recognised".
PictureResult decode_picture(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
