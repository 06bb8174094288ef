// BMP pictures and the bitmaps inside icons, read by our own code: the
// header is checked and the pixel rows are known to be there before anything
// is allocated. Uncompressed 1, 4, 8, 16, 24 and 32 bits a pixel.
#pragma once

#include <cstdint>
#include <span>

#include "core/picture/decoded_picture.h"

namespace vorna::core {

bool is_bmp(std::span<const std::uint8_t> file);

PictureResult decode_bmp(std::span<const std::uint8_t> file, const PictureLimits& limits = {});

// A bitmap as an icon holds it: no file header, the pixel rows right after
// the colour table, and twice the height (the colour rows, then a 1-bit
// mask whose set bits are transparent).
PictureResult decode_icon_bitmap(std::span<const std::uint8_t> bitmap, const PictureLimits& limits = {});

} // namespace vorna::core
