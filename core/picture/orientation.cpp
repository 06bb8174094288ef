#include "core/picture/orientation.h"

#include <algorithm>
#include <cstring>

#include "core/picture/byte_order.h"
#include "core/picture/jpeg_reader.h"
#include "core/picture/png_reader.h"
#include "core/picture/webp_reader.h"

namespace vorna::core {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool starts_with(Bytes data, std::string_view prefix) {
    return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// The orientation tag (0x0112) of the first image directory of a TIFF block.
int tiff_orientation(Bytes tiff) {
    if (starts_with(tiff, "Exif")) tiff = tiff.subspan(std::min<std::size_t>(6, tiff.size()));
    if (tiff.size() < 8) return 1;
    bool big_endian = false;
    if (starts_with(tiff, "MM"))
        big_endian = true;
    else if (!starts_with(tiff, "II"))
        return 1;
    if (bytes::u16(tiff, 2, big_endian) != 42) return 1;
    const std::size_t directory = bytes::u32(tiff, 4, big_endian);
    if (directory > tiff.size() - 2) return 1;
    const std::size_t count = bytes::u16(tiff, directory, big_endian);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + i * 12;
        if (entry + 12 > tiff.size()) break;
        if (bytes::u16(tiff, entry, big_endian) != 0x0112) continue;
        if (bytes::u16(tiff, entry + 2, big_endian) != 3) return 1; // SHORT
        const std::uint32_t value = bytes::u16(tiff, entry + 8, big_endian);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

int jpeg_orientation(Bytes file) {
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xDA || marker == 0xD9) break; // the image data starts
        const std::size_t length = bytes::u16_be(file, at + 2);
        if (length < 2 || at + 2 + length > file.size()) break;
        const Bytes body = file.subspan(at + 4, length - 2);
        if (marker == 0xE1 && starts_with(body, std::string_view("Exif\0\0", 6))) return tiff_orientation(body);
        at += 2 + length;
    }
    return 1;
}

int png_orientation(Bytes file) {
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::size_t length = bytes::u32_be(file, at);
        const Bytes type = file.subspan(at + 4, 4);
        if (length > file.size() - at - 12) break;
        if (starts_with(type, "eXIf")) return tiff_orientation(file.subspan(at + 8, length));
        if (starts_with(type, "IEND")) break;
        at += 12 + length;
    }
    return 1;
}

int webp_orientation(Bytes file) {
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::size_t length = bytes::u32_le(file, at + 4);
        if (length > file.size() - at - 8) break;
        if (starts_with(file.subspan(at, 4), "EXIF")) return tiff_orientation(file.subspan(at + 8, length));
        at += 8 + length + (length & 1);
    }
    return 1;
}

} // namespace

int recorded_orientation(std::span<const std::uint8_t> file) {
    if (is_jpeg(file)) return jpeg_orientation(file);
    if (is_png(file)) return png_orientation(file);
    if (is_webp(file)) return webp_orientation(file);
    return 1;
}

} // namespace vorna::core
