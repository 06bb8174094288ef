// A thumbnail as the drawing code takes it.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorna::core {

// 4 bytes a pixel in the order blue, green, red, alpha; rows top to bottom,
// each directly after the previous one.
struct ThumbnailImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
    bool operator==(const ThumbnailImage&) const = default;
};

// No thumbnail, a thumbnail, or a failure text.
using ThumbnailResult = std::expected<std::optional<ThumbnailImage>, std::string>;

// Exchanges the first and third byte of every whole 4-byte pixel (RGBA and BGRA).
void swap_red_blue(std::span<std::uint8_t> pixels);

} // namespace vorna::core
