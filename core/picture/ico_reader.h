// Windows icons and cursors, read by our own code: the directory is checked
// and the largest picture in it decoded, a PNG or a bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

bool is_ico(std::span<const std::uint8_t> file);

PictureResult decode_ico(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
