// Thumbnails of pictures: decoded from their content, turned upright, scaled
// to fit the requested square.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "core/thumbnails/thumbnail_image.h"

namespace vorna::core {

// The most a decoded picture may take (4 bytes a pixel), twice its size when
// it must be turned upright.
inline constexpr std::uint64_t picture_decoder_limit = 536'870'912;

// PNG, JPEG, GIF, BMP or WebP, recognised from the content; the error is the
// decoder's text. A requested size of 0 counts as 1.
std::expected<ThumbnailImage, std::string> render_picture_thumbnail(std::string_view path, std::uint32_t size);

// The orientation a picture records (1 to 8, as in EXIF), read from the EXIF
// block of a JPEG, PNG or WebP file; 1 when it records none.
int recorded_orientation(std::string_view file);

// Scales RGBA or BGRA pixels to the given size, averaging the source area
// under every target pixel.
std::vector<std::uint8_t> scale_pixels(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height);

// The pixels turned by an orientation of 1 to 8; width and height are
// exchanged for 5 to 8.
ThumbnailImage apply_orientation(const ThumbnailImage& image, int orientation);

} // namespace vorna::core
