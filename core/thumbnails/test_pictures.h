// Picture files for the thumbnail tests, written by an encoder other than
// the cache's own, in RGBA pixels made by a function of (x, y).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <stb_image_write.h>

namespace vorna::core::testing {

using Rgba = std::array<std::uint8_t, 4>;
using PixelAt = std::function<Rgba(std::uint32_t x, std::uint32_t y)>;

inline std::string rgba_pixels(std::uint32_t width, std::uint32_t height, const PixelAt& at) {
    std::string pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint8_t byte : at(x, y)) pixels += static_cast<char>(byte);
    return pixels;
}

inline void append_to(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

inline std::string png_file(std::uint32_t width, std::uint32_t height, const PixelAt& at) {
    const std::string pixels = rgba_pixels(width, height, at);
    std::string file;
    stbi_write_png_to_func(append_to, &file, int(width), int(height), 4, pixels.data(), int(width * 4));
    return file;
}

// A JPEG, with an EXIF block recording the orientation when one is given.
inline std::string jpeg_file(std::uint32_t width, std::uint32_t height, const PixelAt& at, int orientation = 0) {
    const std::string pixels = rgba_pixels(width, height, at);
    std::string file;
    stbi_write_jpg_to_func(append_to, &file, int(width), int(height), 4, pixels.data(), 95);
    if (orientation == 0) return file;
    // Big-endian TIFF: header, one directory entry (0x0112, SHORT, 1 value), no next directory.
    std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
    exif[6 + 8 + 2 + 9] = static_cast<char>(orientation);
    const std::size_t length = exif.size() + 2;
    const std::string segment = std::string("\xFF\xE1") + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 0xFF) + exif;
    return file.insert(2, segment);
}

} // namespace vorna::core::testing
