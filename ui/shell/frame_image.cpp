#include "ui/shell/frame_image.h"

#include <limits>

namespace vorna::ui {

std::shared_ptr<const kelv::ImageData> rgba_frame_to_image(std::uint32_t width, std::uint32_t height,
                                                           std::span<const std::uint8_t> rgba) {
    auto image = std::make_shared<kelv::ImageData>();
    image->format = kelv::PixelFormat::rgba;
    image->id = kelv::next_image_id();
    constexpr std::uint64_t most = std::numeric_limits<std::size_t>::max();
    // 2^32 x 2^32 x 4 overflows 64 bits: the row is checked first.
    const std::uint64_t row = std::uint64_t{width} * 4;
    const bool overflows = height != 0 && row > most / height;
    const std::uint64_t needed = overflows ? 0 : row * height;
    if (rgba.empty() && (width == 0 || height == 0)) {
        image->width = width;
        image->height = height;
    } else if (!rgba.empty() && !overflows && rgba.size() >= needed) {
        image->width = width;
        image->height = height;
        image->pixels.assign(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(needed));
    } else {
        image->width = image->height = 1;
        image->pixels.assign(4, 0);
    }
    return image;
}

} // namespace vorna::ui
