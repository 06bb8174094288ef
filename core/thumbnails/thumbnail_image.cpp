#include "core/thumbnails/thumbnail_image.h"

#include <utility>

namespace vorna::core {

void swap_red_blue(std::span<std::uint8_t> pixels) {
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

} // namespace vorna::core
