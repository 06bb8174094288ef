// TGA pictures, read by our own code with the header checked first:
// colour-mapped, true-colour and grey, plain or run-length encoded.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

// TGA has no signature; this tells whether the header is one we can read.
bool looks_like_tga(std::span<const std::uint8_t> file);

PictureResult decode_tga(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

} // namespace vorna::core
