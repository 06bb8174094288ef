#include "core/thumbnails/picture_thumbnail.h"

#include <algorithm>

#include "core/picture/orientation.h"
#include "core/picture/picture_decoder.h"
#include "core/picture/scale_pixels.h"
#include "core/fs/bounded_read.h"

namespace vorna::core {

ThumbnailImage apply_orientation(const ThumbnailImage& image, int orientation) {
    if (orientation < 2 || orientation > 8) return image;
    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    const bool turned = orientation >= 5;
    ThumbnailImage result{turned ? h : w, turned ? w : h, std::vector<std::uint8_t>(image.pixels.size())};
    for (std::uint32_t oy = 0; oy < result.height; ++oy) {
        for (std::uint32_t ox = 0; ox < result.width; ++ox) {
            std::uint32_t sx = ox;
            std::uint32_t sy = oy;
            switch (orientation) {
            case 2:
                sx = w - 1 - ox;
                break; // mirrored
            case 3:
                sx = w - 1 - ox, sy = h - 1 - oy;
                break; // half turn
            case 4:
                sy = h - 1 - oy;
                break; // mirrored upside down
            case 5:
                sx = oy, sy = ox;
                break; // transposed
            case 6:
                sx = oy, sy = h - 1 - ox;
                break; // turned a quarter clockwise
            case 7:
                sx = w - 1 - oy, sy = h - 1 - ox;
                break; // transversed
            case 8:
                sx = w - 1 - oy, sy = ox;
                break; // turned a quarter counter-clockwise
            }
            std::copy_n(image.pixels.data() + (std::size_t(sy) * w + sx) * 4, 4,
                        result.pixels.data() + (std::size_t(oy) * result.width + ox) * 4);
        }
    }
    return result;
}

std::expected<ThumbnailImage, std::string> render_picture_thumbnail(std::string_view path, std::uint32_t size) {
    // The file itself may be as large as a decoded picture may be.
    auto file = read_regular_file(path, picture_decoder_limit, FinalLink::follow);
    if (!file) return std::unexpected(file.error().display_text());
    return render_picture_bytes_thumbnail(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(file->data()), file->size()), size);
}

std::expected<ThumbnailImage, std::string> render_picture_bytes_thumbnail(std::span<const std::uint8_t> bytes,
                                                                          std::uint32_t size) {
    const int orientation = recorded_orientation(bytes);
    const PictureLimits limits{.extra_bytes_per_pixel = orientation == 1 ? 0u : 4u};
    auto decoded = decode_picture(bytes, limits);
    if (!decoded) return std::unexpected(std::move(decoded.error()));

    // Scaling before turning gives the same picture for less work: the
    // square it must fit in does not change when turned.
    const std::uint64_t side = std::max<std::uint32_t>(size, 1);
    const std::uint64_t w = decoded->width;
    const std::uint64_t h = decoded->height;
    const auto fit = [&](std::uint64_t along, std::uint64_t across) {
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (across * side * 2 + along) / (along * 2)));
    };
    const std::uint32_t new_width = w >= h ? static_cast<std::uint32_t>(side) : fit(h, w);
    const std::uint32_t new_height = w >= h ? fit(w, h) : static_cast<std::uint32_t>(side);
    ThumbnailImage scaled{new_width, new_height,
                          scale_pixels(decoded->rgba, decoded->width, decoded->height, new_width, new_height)};
    ThumbnailImage upright = apply_orientation(scaled, orientation);
    swap_red_blue(upright.pixels);
    return upright;
}

} // namespace vorna::core
