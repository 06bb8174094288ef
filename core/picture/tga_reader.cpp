#include "core/picture/tga_reader.h"

#include <algorithm>

#include "core/picture/byte_order.h"

namespace vorna::core {

namespace {

using bytes::u16_le;

constexpr std::size_t tga_header_size = 18;

struct Header {
    unsigned id_length = 0;
    bool color_mapped = false;
    bool encoded = false; // run-length
    bool grey = false;
    unsigned map_first = 0;
    unsigned map_length = 0;
    unsigned map_bits = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bits = 0;
    bool top_down = false;
    bool right_to_left = false;
    bool has_alpha = false;
};

Header read_header(std::span<const std::uint8_t> file) {
    const unsigned type = file[2];
    return {.id_length = file[0],
            .color_mapped = type == 1 || type == 9,
            .encoded = type >= 9,
            .grey = type == 3 || type == 11,
            .map_first = u16_le(file, 3),
            .map_length = u16_le(file, 5),
            .map_bits = file[7],
            .width = u16_le(file, 12),
            .height = u16_le(file, 14),
            .bits = file[16],
            .top_down = (file[17] & 0x20) != 0,
            .right_to_left = (file[17] & 0x10) != 0,
            .has_alpha = (file[17] & 0x0F) != 0};
}

bool map_bits_known(unsigned bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// One stored colour of 15, 16, 24 or 32 bits (blue first) as RGBA.
void color_of(const std::uint8_t* in, unsigned bits, bool has_alpha, std::uint8_t* out) {
    if (bits <= 16) {
        const unsigned v = in[0] | in[1] << 8;
        out[0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 255 / 31);
        out[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 255 / 31);
        out[2] = static_cast<std::uint8_t>((v & 31) * 255 / 31);
        out[3] = 0xFF;
        return;
    }
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = bits == 32 && has_alpha ? in[3] : 0xFF;
}

} // namespace

bool looks_like_tga(std::span<const std::uint8_t> file) {
    if (file.size() < tga_header_size) return false;
    const unsigned map_type = file[1];
    const unsigned type = file[2];
    if (map_type > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)) return false;
    const Header header = read_header(file);
    if (header.width == 0 || header.height == 0) return false;
    if (header.color_mapped)
        return map_type == 1 && header.bits == 8 && map_bits_known(header.map_bits) && header.map_length > 0;
    if (header.grey) return header.bits == 8;
    return map_bits_known(header.bits);
}

PictureResult decode_tga(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!looks_like_tga(file)) return damaged_picture("TGA", "not a TGA header we can read");
    const Header header = read_header(file);
    const std::size_t map_at = tga_header_size + header.id_length;
    const std::size_t map_entry = header.color_mapped ? (header.map_bits + 7) / 8 : 0;
    // A colour map may be present in a true-colour file too; it is skipped.
    const std::size_t map_bytes = file[1] == 1 ? std::size_t{header.map_length} * ((header.map_bits + 7) / 8) : 0;
    const std::size_t data_at = map_at + map_bytes;
    const std::uint64_t pixel_bytes = (header.bits + 7) / 8;

    const PictureNeed need{.width = header.width, .height = header.height};
    if (auto refused = check_picture_need(need, limits)) return std::unexpected(std::move(*refused));
    if (data_at > file.size()) return damaged_picture("TGA", "the colour map ends early");
    // Before allocating: even run-length data needs a packet per 128 pixels.
    const std::uint64_t pixels = need.width * need.height;
    const std::uint64_t least_data = header.encoded ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes;
    if (least_data > file.size() - data_at) return damaged_picture("TGA", "the pixel data ends early");

    const auto pixel_at = [&](const std::uint8_t* in, std::uint8_t* out) {
        if (header.grey) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = 0xFF;
        } else if (header.color_mapped) {
            const unsigned index = in[0];
            if (index < header.map_first || index - header.map_first >= header.map_length) {
                out[0] = out[1] = out[2] = out[3] = 0;
                return;
            }
            color_of(file.data() + map_at + (index - header.map_first) * map_entry, header.map_bits, header.has_alpha,
                      out);
        } else {
            color_of(in, header.bits, header.has_alpha, out);
        }
    };

    DecodedPicture picture = blank_picture(header.width, header.height);
    // Rows are stored bottom first unless the header says otherwise.
    const auto place = [&](std::uint64_t index) {
        const std::uint64_t row = index / header.width;
        const std::uint64_t column = index % header.width;
        const std::uint64_t y = header.top_down ? row : header.height - 1 - row;
        const std::uint64_t x = header.right_to_left ? header.width - 1 - column : column;
        return picture.rgba.data() + (y * header.width + x) * 4;
    };
    std::size_t at = data_at;
    for (std::uint64_t done = 0; done < pixels;) {
        std::uint64_t count = 1;
        bool repeat = false;
        if (header.encoded) {
            if (at >= file.size()) return damaged_picture("TGA", "the pixel data ends early");
            count = (file[at] & 0x7F) + 1u;
            repeat = (file[at] & 0x80) != 0;
            ++at;
        }
        count = std::min(count, pixels - done);
        const std::uint64_t needed = repeat ? pixel_bytes : count * pixel_bytes;
        if (needed > file.size() - at) return damaged_picture("TGA", "the pixel data ends early");
        for (std::uint64_t i = 0; i < count; ++i, ++done)
            pixel_at(file.data() + at + (repeat ? 0 : i * pixel_bytes), place(done));
        at += needed;
    }
    return picture;
}

} // namespace vorna::core
