#include "core/picture/qoi_reader.h"

#include <array>
#include <cstring>

#include "core/picture/byte_order.h"

namespace vorna::core {

namespace {

constexpr std::size_t qoi_header_size = 14;
constexpr std::size_t end_marker_size = 8;
// The longest run one byte can encode.
constexpr std::uint64_t longest_run = 62;

using Pixel = std::array<std::uint8_t, 4>;

std::size_t slot_of(const Pixel& p) {
    return (p[0] * 3u + p[1] * 5u + p[2] * 7u + p[3] * 11u) % 64;
}

} // namespace

bool is_qoi(std::span<const std::uint8_t> file) {
    return file.size() >= qoi_header_size && std::memcmp(file.data(), "qoif", 4) == 0;
}

PictureResult decode_qoi(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!is_qoi(file)) return damaged_picture("QOI", "no QOI signature");
    const std::uint64_t width = bytes::u32_be(file, 4);
    const std::uint64_t height = bytes::u32_be(file, 8);
    const unsigned channels = file[12];
    if (channels != 3 && channels != 4) return damaged_picture("QOI", "it must have 3 or 4 channels");
    if (auto refused = check_picture_need({.width = width, .height = height}, limits))
        return std::unexpected(std::move(*refused));
    // Before allocating: a byte encodes at most a run of 62 pixels.
    const std::uint64_t pixels = width * height;
    const std::size_t data_end = file.size() >= qoi_header_size + end_marker_size ? file.size() - end_marker_size : 0;
    if (data_end < qoi_header_size || (data_end - qoi_header_size) * longest_run < pixels)
        return damaged_picture("QOI", "the pixel data ends early");

    DecodedPicture picture = blank_picture(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    std::array<Pixel, 64> seen{};
    Pixel pixel{0, 0, 0, 255};
    std::size_t at = qoi_header_size;
    std::uint64_t run = 0;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        if (run > 0) {
            --run;
        } else {
            if (at >= data_end) return damaged_picture("QOI", "the pixel data ends early");
            const std::uint8_t op = file[at++];
            const auto need = [&](std::size_t n) { return n <= data_end - at; };
            if (op == 0xFE) {
                if (!need(3)) return damaged_picture("QOI", "the pixel data ends early");
                pixel = {file[at], file[at + 1], file[at + 2], pixel[3]};
                at += 3;
            } else if (op == 0xFF) {
                if (!need(4)) return damaged_picture("QOI", "the pixel data ends early");
                pixel = {file[at], file[at + 1], file[at + 2], file[at + 3]};
                at += 4;
            } else if ((op & 0xC0) == 0x00) {
                pixel = seen[op];
            } else if ((op & 0xC0) == 0x40) {
                pixel[0] = static_cast<std::uint8_t>(pixel[0] + ((op >> 4) & 3) - 2);
                pixel[1] = static_cast<std::uint8_t>(pixel[1] + ((op >> 2) & 3) - 2);
                pixel[2] = static_cast<std::uint8_t>(pixel[2] + (op & 3) - 2);
            } else if ((op & 0xC0) == 0x80) {
                if (!need(1)) return damaged_picture("QOI", "the pixel data ends early");
                const int green = (op & 0x3F) - 32;
                const std::uint8_t next = file[at++];
                pixel[0] = static_cast<std::uint8_t>(pixel[0] + green - 8 + ((next >> 4) & 0xF));
                pixel[1] = static_cast<std::uint8_t>(pixel[1] + green);
                pixel[2] = static_cast<std::uint8_t>(pixel[2] + green - 8 + (next & 0xF));
            } else {
                run = op & 0x3F; // this pixel and `run` more repeat the last one
            }
            seen[slot_of(pixel)] = pixel;
        }
        std::copy(pixel.begin(), pixel.end(), picture.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    return picture;
}

} // namespace vorna::core
