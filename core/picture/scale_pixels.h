// Resampling of 4-byte pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vorna::core {

// Scales RGBA or BGRA pixels to the given size, averaging the source area
// under every target pixel, weighted by alpha so that the colour of
// transparent pixels does not bleed into the edges.
std::vector<std::uint8_t> scale_pixels(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t new_width, std::uint32_t new_height);

// Scales pixels of `channels` bytes each with a triangle (linear) filter
// whose reach widens with the reduction, every channel on its own.
std::vector<std::uint8_t> scale_pixels_triangle(std::span<const std::uint8_t> pixels, std::uint32_t channels,
                                                std::uint32_t width, std::uint32_t height, std::uint32_t new_width,
                                                std::uint32_t new_height);

} // namespace vorna::core
