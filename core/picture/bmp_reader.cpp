#include "core/picture/bmp_reader.h"

#include <array>
#include <bit>
#include <optional>

#include "core/picture/byte_order.h"

namespace vorna::core {

namespace {

using bytes::u16_le;
using bytes::u32_le;

constexpr std::size_t file_header_size = 14;
constexpr std::uint32_t plain = 0;
constexpr std::uint32_t bitfields = 3;
constexpr std::uint32_t alpha_bitfields = 6;

// One channel given by a bit mask, widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    Channel() = default;
    explicit Channel(std::uint32_t m) : mask(m), shift(m == 0 ? 0 : std::countr_zero(m)), bits(std::popcount(m)) {}

    std::uint8_t value(std::uint32_t pixel, std::uint8_t absent) const {
        if (bits == 0) return absent;
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
        return static_cast<std::uint8_t>(v * 255 / ((1u << bits) - 1));
    }
};

struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0; // of the picture, without an icon's mask
    bool top_down = false;
    unsigned bits = 0;
    std::uint32_t compression = plain;
    std::array<Channel, 4> channels; // red, green, blue, alpha
    std::size_t palette_at = 0;
    std::size_t palette_entries = 0;
    std::size_t palette_entry_size = 4;
    std::size_t pixels_at = 0; // filled in by the caller
};

std::expected<Layout, std::string> read_info_header(std::span<const std::uint8_t> dib, bool icon) {
    if (dib.size() < 12) return damaged_picture("BMP", "the header ends early");
    const std::uint32_t header_size = u32_le(dib, 0);
    if (header_size > dib.size()) return damaged_picture("BMP", "the header ends early");
    Layout layout;
    unsigned planes = 0;
    std::uint32_t colors_used = 0;
    if (header_size == 12) {
        layout.width = u16_le(dib, 4);
        layout.height = u16_le(dib, 6);
        planes = u16_le(dib, 8);
        layout.bits = u16_le(dib, 10);
        layout.palette_entry_size = 3;
    } else if (header_size >= 40) {
        layout.width = static_cast<std::int32_t>(u32_le(dib, 4));
        layout.height = static_cast<std::int32_t>(u32_le(dib, 8));
        planes = u16_le(dib, 12);
        layout.bits = u16_le(dib, 14);
        layout.compression = u32_le(dib, 16);
        colors_used = u32_le(dib, 32);
    } else {
        return damaged_picture("BMP", "unknown header size");
    }
    if (planes != 1) return damaged_picture("BMP", "it must have one plane");
    if (layout.height < 0 && !icon) {
        layout.top_down = true;
        layout.height = -layout.height;
    }
    if (icon) layout.height /= 2;
    if (layout.width <= 0 || layout.height <= 0) return std::unexpected(std::string("the picture has no pixels"));

    std::size_t after_header = header_size;
    if (layout.compression == bitfields || layout.compression == alpha_bitfields) {
        if (layout.bits != 16 && layout.bits != 32)
            return damaged_picture("BMP", "bit masks need 16 or 32 bits a pixel");
        const std::size_t mask_count = layout.compression == alpha_bitfields ? 4 : 3;
        // Headers of 52 bytes and more hold the masks; older ones are followed by them.
        const std::size_t masks_at = 40;
        if (header_size < 40 + mask_count * 4) after_header = 40 + mask_count * 4;
        if (after_header > dib.size()) return damaged_picture("BMP", "the bit masks are missing");
        for (std::size_t i = 0; i < mask_count; ++i)
            layout.channels[i] = Channel(u32_le(dib, masks_at + i * 4));
        if (mask_count == 3 && header_size >= 56) layout.channels[3] = Channel(u32_le(dib, 52));
    } else if (layout.compression != plain) {
        return std::unexpected(std::string("compressed BMP pictures are not supported"));
    } else if (layout.bits == 16) {
        layout.channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
    } else if (layout.bits == 32) {
        layout.channels = {Channel(0x00FF0000), Channel(0x0000FF00), Channel(0x000000FF), Channel(0xFF000000)};
    }
    if (layout.bits != 1 && layout.bits != 4 && layout.bits != 8 && layout.bits != 16 && layout.bits != 24 &&
        layout.bits != 32)
        return damaged_picture("BMP", "unsupported bits a pixel");

    if (layout.bits <= 8) {
        const std::size_t most = std::size_t{1} << layout.bits;
        if (colors_used > most) return damaged_picture("BMP", "the colour table is too long");
        layout.palette_entries = colors_used != 0 ? colors_used : most;
    }
    layout.palette_at = after_header;
    if (layout.palette_at + layout.palette_entries * layout.palette_entry_size > dib.size())
        return damaged_picture("BMP", "the colour table ends early");
    return layout;
}

std::uint64_t row_bytes(std::uint64_t width, unsigned bits) {
    return (width * bits + 31) / 32 * 4;
}

// Decodes the rows at layout.pixels_at; an icon's mask follows them when present.
PictureResult read_pixels(std::span<const std::uint8_t> data, const Layout& layout, bool icon,
                          const PictureLimits& limits) {
    const PictureNeed need{.width = std::uint64_t(layout.width), .height = std::uint64_t(layout.height)};
    if (auto refused = check_picture_need(need, limits)) return std::unexpected(std::move(*refused));
    const std::uint64_t stride = row_bytes(need.width, layout.bits);
    if (layout.pixels_at > data.size() || stride * need.height > data.size() - layout.pixels_at)
        return damaged_picture("BMP", "the pixel data ends early");
    const std::uint64_t mask_stride = row_bytes(need.width, 1);
    const std::size_t mask_at = layout.pixels_at + stride * need.height;
    const bool has_mask = icon && mask_stride * need.height <= data.size() - mask_at;

    const auto palette = [&](std::size_t index, std::uint8_t* out) {
        if (index >= layout.palette_entries) return; // stays transparent black
        const std::uint8_t* entry = data.data() + layout.palette_at + index * layout.palette_entry_size;
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        out[3] = 0xFF;
    };
    DecodedPicture picture =
        blank_picture(static_cast<std::uint32_t>(layout.width), static_cast<std::uint32_t>(layout.height));
    bool any_alpha = false;
    for (std::uint64_t row = 0; row < need.height; ++row) {
        const std::uint64_t y = layout.top_down ? row : need.height - 1 - row;
        const std::uint8_t* in = data.data() + layout.pixels_at + row * stride;
        std::uint8_t* out = picture.rgba.data() + y * need.width * 4;
        for (std::uint64_t x = 0; x < need.width; ++x, out += 4) {
            switch (layout.bits) {
            case 1:
                palette((in[x / 8] >> (7 - x % 8)) & 1, out);
                break;
            case 4:
                palette((in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF, out);
                break;
            case 8:
                palette(in[x], out);
                break;
            case 24:
                out[0] = in[x * 3 + 2];
                out[1] = in[x * 3 + 1];
                out[2] = in[x * 3];
                out[3] = 0xFF;
                break;
            default: {
                const std::uint32_t pixel = layout.bits == 16 ? u16_le(data, layout.pixels_at + row * stride + x * 2)
                                                              : u32_le(data, layout.pixels_at + row * stride + x * 4);
                for (int c = 0; c < 3; ++c)
                    out[c] = layout.channels[c].value(pixel, 0);
                out[3] = layout.channels[3].value(pixel, 0xFF);
                any_alpha = any_alpha || (layout.channels[3].bits != 0 && out[3] != 0);
            }
            }
            if (has_mask && layout.bits != 32) {
                const std::uint8_t* mask = data.data() + mask_at + row * mask_stride;
                if ((mask[x / 8] >> (7 - x % 8)) & 1) out[3] = 0;
            }
        }
    }
    // Many writers leave the fourth byte zero; a picture with no alpha at
    // all is meant to be opaque.
    if (layout.channels[3].bits != 0 && !any_alpha)
        for (std::size_t at = 3; at < picture.rgba.size(); at += 4)
            picture.rgba[at] = 0xFF;
    return picture;
}

} // namespace

bool is_bmp(std::span<const std::uint8_t> file) {
    return file.size() >= file_header_size + 12 && file[0] == 'B' && file[1] == 'M';
}

PictureResult decode_bmp(std::span<const std::uint8_t> file, const PictureLimits& limits) {
    if (!is_bmp(file)) return damaged_picture("BMP", "no BMP signature");
    auto layout = read_info_header(file.subspan(file_header_size), false);
    if (!layout) return std::unexpected(std::move(layout.error()));
    // Offsets of the info header are relative to its start; the rows are
    // where the file header says.
    layout->palette_at += file_header_size;
    layout->pixels_at = u32_le(file, 10);
    return read_pixels(file, *layout, false, limits);
}

PictureResult decode_icon_bitmap(std::span<const std::uint8_t> bitmap, const PictureLimits& limits) {
    auto layout = read_info_header(bitmap, true);
    if (!layout) return std::unexpected(std::move(layout.error()));
    layout->pixels_at = layout->palette_at + layout->palette_entries * layout->palette_entry_size;
    return read_pixels(bitmap, *layout, true, limits);
}

} // namespace vorna::core
