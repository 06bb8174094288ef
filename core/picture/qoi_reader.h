// QOI pictures, read by our own code with the header checked first.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

bool is_qoi(std::span<const std::uint8_t> file);

PictureResult decode_qoi(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
