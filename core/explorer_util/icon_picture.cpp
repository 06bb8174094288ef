#include "core/explorer_util/icon_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/picture/picture_decoder.h"
#include "core/picture/scale_pixels.h"

namespace vorna::core {

namespace {

// Far beyond any icon; keeps a careless size from asking for gigabytes.
constexpr std::uint64_t max_scaled_pixels = std::uint64_t{1} << 26;

std::uint32_t scaled_side(std::uint32_t side, double factor) {
    const double scaled = std::round(static_cast<double>(side) * factor);
    if (!(scaled >= 1)) return 1;
    if (scaled >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(scaled);
}

} // namespace

std::expected<IconPicture, std::string> decode_icon_bgra(std::span<const std::uint8_t> bytes, std::uint32_t size) {
    // Every reader checks the picture's header against the limit before it
    // allocates the pixels.
    auto decoded = decode_picture(bytes);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    const std::uint32_t width = decoded->width;
    const std::uint32_t height = decoded->height;

    const double factor =
        size == 0 ? 1.0 : std::min(static_cast<double>(size) / width, static_cast<double>(size) / height);
    IconPicture picture{.width = scaled_side(width, factor), .height = scaled_side(height, factor)};
    const std::uint64_t pixels = std::uint64_t{picture.width} * picture.height;
    if (pixels > max_scaled_pixels) return std::unexpected(std::string("scaled picture too large"));

    picture.bgra = picture.width == width && picture.height == height
                       ? std::move(decoded->rgba)
                       : scale_pixels(decoded->rgba, width, height, picture.width, picture.height);
    for (std::size_t at = 0; at < picture.bgra.size(); at += 4)
        std::swap(picture.bgra[at], picture.bgra[at + 2]);
    return picture;
}

} // namespace vorna::core
