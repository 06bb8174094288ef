// Thumbnails of pictures: decoded from their content, turned upright, scaled
// to fit the requested square.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/picture/decoded_picture.h"
#include "core/thumbnails/thumbnail_image.h"

namespace vorna::core {

// A picture in any format core/picture reads, recognised from the content,
// decoded under picture_decoder_limit (twice the pixels when it must be
// turned); the error is the decoder's text. A requested size of 0 counts as 1.
std::expected<ThumbnailImage, std::string> render_picture_thumbnail(std::string_view path, std::uint32_t size);
// The same from a picture's bytes.
std::expected<ThumbnailImage, std::string> render_picture_bytes_thumbnail(std::span<const std::uint8_t> bytes,
                                                                          std::uint32_t size);

// The pixels turned by an orientation of 1 to 8; width and height are
// exchanged for 5 to 8.
ThumbnailImage apply_orientation(const ThumbnailImage& image, int orientation);

} // namespace vorna::core
