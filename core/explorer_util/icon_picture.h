// Icon pictures (an application's or a file's) decoded for drawing.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace vorna::core {

struct IconPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra; // 8 bits per channel, rows top to bottom

    friend bool operator==(const IconPicture&, const IconPicture&) = default;
};

// Decodes a picture (any format core/picture reads, recognised by its content) and
// scales it to fit a square of `size` pixels, keeping its proportions; a
// size of 0 keeps the picture's own size. Fails with the decoder's message.
std::expected<IconPicture, std::string> decode_icon_bgra(std::span<const std::uint8_t> bytes, std::uint32_t size);

} // namespace vorna::core
