// Picture files for tests, in RGBA pixels made by a function of (x, y). PNG,
// BMP, TGA, QOI and ICO are written here byte by byte, so tests can also
// build damaged and hostile ones; JPEG and GIF go through the encoders of
// libjpeg-turbo and giflib.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>

namespace vorna::core::testing {

using Rgba = std::array<std::uint8_t, 4>;
using PixelAt = std::function<Rgba(std::uint32_t x, std::uint32_t y)>;

inline std::string rgba_pixels(std::uint32_t width, std::uint32_t height, const PixelAt& at) {
    std::string pixels;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (std::uint8_t byte : at(x, y))
                pixels += static_cast<char>(byte);
    return pixels;
}

inline void put_u16_le(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put_u32_le(std::string& out, std::uint32_t v) {
    put_u16_le(out, v & 0xFFFF);
    put_u16_le(out, v >> 16);
}
inline void put_u32_be(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// ---- PNG ----

inline std::string png_chunk(std::string_view type, const std::string& body) {
    std::string chunk;
    put_u32_be(chunk, static_cast<std::uint32_t>(body.size()));
    chunk.append(type);
    chunk += body;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    put_u32_be(chunk, static_cast<std::uint32_t>(crc));
    return chunk;
}

inline std::string png_signature() {
    return std::string("\x89PNG\r\n\x1A\n", 8);
}

inline std::string png_header(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                              int interlace = 0) {
    std::string ihdr;
    put_u32_be(ihdr, width);
    put_u32_be(ihdr, height);
    ihdr += static_cast<char>(bit_depth);
    ihdr += static_cast<char>(color_type);
    ihdr += std::string(2, '\0');
    ihdr += static_cast<char>(interlace);
    return png_chunk("IHDR", ihdr);
}

inline std::string deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

// RGBA at 8 or 16 bits a channel (16-bit samples are the 8-bit value times
// 257), or grey (colour type 0) at 8 bits from the red channel; no filter.
inline std::string png_file(std::uint32_t width, std::uint32_t height, const PixelAt& at, int bit_depth = 8,
                            int color_type = 6) {
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgba p = at(x, y);
            const int channels = color_type == 0 ? 1 : 4;
            for (int c = 0; c < channels; ++c) {
                raw += static_cast<char>(p[c]);
                if (bit_depth == 16) raw += static_cast<char>(p[c]);
            }
        }
    }
    return png_signature() + png_header(width, height, bit_depth, color_type) + png_chunk("IDAT", deflated(raw)) +
           png_chunk("IEND", "");
}

// ---- BMP, TGA, QOI, ICO ----

// Bottom-up rows of blue, green, red (and alpha at 32 bits), padded to 4 bytes.
inline std::string bitmap_rows(std::uint32_t width, std::uint32_t height, const PixelAt& at, int bits) {
    std::string rows;
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint32_t y = height - 1 - row;
        std::string line;
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgba p = at(x, y);
            line += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            if (bits == 32) line += static_cast<char>(p[3]);
        }
        line.resize((line.size() + 3) / 4 * 4, '\0');
        rows += line;
    }
    return rows;
}

inline std::string bitmap_info_header(std::int32_t width, std::int32_t height, int bits) {
    std::string header;
    put_u32_le(header, 40);
    put_u32_le(header, static_cast<std::uint32_t>(width));
    put_u32_le(header, static_cast<std::uint32_t>(height));
    put_u16_le(header, 1);
    put_u16_le(header, static_cast<std::uint32_t>(bits));
    header += std::string(24, '\0');
    return header;
}

inline std::string bmp_file(std::uint32_t width, std::uint32_t height, const PixelAt& at, int bits = 24) {
    const std::string rows = bitmap_rows(width, height, at, bits);
    std::string file = "BM";
    put_u32_le(file, static_cast<std::uint32_t>(14 + 40 + rows.size()));
    put_u32_le(file, 0);
    put_u32_le(file, 14 + 40);
    return file + bitmap_info_header(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bits) + rows;
}

inline std::string tga_header(std::uint32_t width, std::uint32_t height, int type, int bits, int descriptor) {
    std::string header(12, '\0');
    header[2] = static_cast<char>(type);
    put_u16_le(header, width);
    put_u16_le(header, height);
    header += static_cast<char>(bits);
    header += static_cast<char>(descriptor);
    return header;
}

// True colour, 32 bits, rows bottom first; run-length encoded when asked
// (a run packet for each repeated pixel pair or more, raw packets otherwise).
inline std::string tga_file(std::uint32_t width, std::uint32_t height, const PixelAt& at, bool encoded) {
    std::string file = tga_header(width, height, encoded ? 10 : 2, 32, 8);
    std::vector<Rgba> pixels;
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x)
            pixels.push_back(at(x, height - 1 - row));
    const auto put = [&](const Rgba& p) {
        file += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]), static_cast<char>(p[3])};
    };
    for (std::size_t i = 0; i < pixels.size();) {
        if (!encoded) {
            put(pixels[i++]);
            continue;
        }
        std::size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        if (run >= 2) {
            file += static_cast<char>(0x80 | (run - 1));
            put(pixels[i]);
            i += run;
        } else {
            file += '\0';
            put(pixels[i++]);
        }
    }
    return file;
}

inline std::string qoi_header(std::uint32_t width, std::uint32_t height, int channels = 4) {
    std::string file = "qoif";
    put_u32_be(file, width);
    put_u32_be(file, height);
    file += static_cast<char>(channels);
    file += '\0';
    return file;
}

inline std::string qoi_end() {
    return std::string(7, '\0') + '\x01';
}

// Uses every kind of chunk the format has.
inline std::string qoi_file(std::uint32_t width, std::uint32_t height, const PixelAt& at) {
    std::string file = qoi_header(width, height);
    std::array<Rgba, 64> seen{};
    Rgba previous{0, 0, 0, 255};
    int run = 0;
    const auto slot = [](const Rgba& p) { return (p[0] * 3 + p[1] * 5 + p[2] * 7 + p[3] * 11) % 64; };
    const std::string pixels = rgba_pixels(width, height, at);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const Rgba p{std::uint8_t(pixels[i]), std::uint8_t(pixels[i + 1]), std::uint8_t(pixels[i + 2]),
                     std::uint8_t(pixels[i + 3])};
        if (p == previous) {
            if (++run == 62 || i + 4 == pixels.size()) {
                file += static_cast<char>(0xC0 | (run - 1));
                run = 0;
            }
            continue;
        }
        if (run > 0) {
            file += static_cast<char>(0xC0 | (run - 1));
            run = 0;
        }
        const int index = slot(p);
        if (seen[index] == p) {
            file += static_cast<char>(index);
        } else {
            seen[index] = p;
            const int dr = std::int8_t(p[0] - previous[0]);
            const int dg = std::int8_t(p[1] - previous[1]);
            const int db = std::int8_t(p[2] - previous[2]);
            if (p[3] != previous[3]) {
                file += {'\xFF', char(p[0]), char(p[1]), char(p[2]), char(p[3])};
            } else if (dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
                file += static_cast<char>(0x40 | (dr + 2) << 4 | (dg + 2) << 2 | (db + 2));
            } else if (dg >= -32 && dg <= 31 && dr - dg >= -8 && dr - dg <= 7 && db - dg >= -8 && db - dg <= 7) {
                file += static_cast<char>(0x80 | (dg + 32));
                file += static_cast<char>((dr - dg + 8) << 4 | (db - dg + 8));
            } else {
                file += {'\xFE', char(p[0]), char(p[1]), char(p[2])};
            }
        }
        previous = p;
    }
    return file + qoi_end();
}

// An icon directory over the given pictures (PNG files or icon bitmaps),
// each entry declaring the given side.
inline std::string ico_file(const std::vector<std::pair<std::uint32_t, std::string>>& pictures) {
    std::string file;
    put_u16_le(file, 0);
    put_u16_le(file, 1);
    put_u16_le(file, static_cast<std::uint32_t>(pictures.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * pictures.size());
    for (const auto& [side, data] : pictures) {
        file += static_cast<char>(side >= 256 ? 0 : side);
        file += static_cast<char>(side >= 256 ? 0 : side);
        file += std::string(2, '\0');
        put_u16_le(file, 1);
        put_u16_le(file, 32);
        put_u32_le(file, static_cast<std::uint32_t>(data.size()));
        put_u32_le(file, offset);
        offset += static_cast<std::uint32_t>(data.size());
    }
    for (const auto& picture : pictures)
        file += picture.second;
    return file;
}

// A 24-bit icon bitmap: colour rows, then the transparency mask (set bits
// are transparent: here where alpha is below 128).
inline std::string icon_bitmap(std::uint32_t width, std::uint32_t height, const PixelAt& at) {
    std::string bitmap =
        bitmap_info_header(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height * 2), 24) +
        bitmap_rows(width, height, at, 24);
    for (std::uint32_t row = 0; row < height; ++row) {
        std::string line((width + 31) / 32 * 4, '\0');
        for (std::uint32_t x = 0; x < width; ++x)
            if (at(x, height - 1 - row)[3] < 128) line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
        bitmap += line;
    }
    return bitmap;
}

// ---- JPEG, GIF ----

// A JPEG of quality 95, progressive when asked, with an EXIF block recording
// the orientation when one is given.
inline std::string jpeg_file(std::uint32_t width, std::uint32_t height, const PixelAt& at, int orientation = 0,
                             bool progressive = false) {
    const std::string pixels = rgba_pixels(width, height, at);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(pixels.data())) + info.next_scanline * width * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string file(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    if (orientation == 0) return file;
    // Big-endian TIFF: header, one directory entry (0x0112, SHORT, 1 value), no next directory.
    std::string exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 32);
    exif[6 + 8 + 2 + 9] = static_cast<char>(orientation);
    const std::size_t length = exif.size() + 2;
    const std::string segment =
        std::string("\xFF\xE1") + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + exif;
    return file.insert(2, segment);
}

inline int append_gif_bytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

// One frame a function, all on one 256-colour table; a pixel with alpha below
// 128 is the transparent index 255.
inline std::string gif_file(std::uint32_t width, std::uint32_t height, const std::vector<PixelAt>& frames) {
    std::map<Rgba, int> indexes;
    std::vector<std::vector<GifPixelType>> indexed;
    for (const PixelAt& at : frames) {
        std::vector<GifPixelType> pixels;
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                Rgba p = at(x, y);
                if (p[3] < 128) {
                    pixels.push_back(255);
                    continue;
                }
                p[3] = 255;
                const auto [it, added] = indexes.emplace(p, static_cast<int>(indexes.size()));
                pixels.push_back(static_cast<GifPixelType>(it->second));
            }
        indexed.push_back(std::move(pixels));
    }
    if (indexes.size() > 255)
        throw std::invalid_argument("a GIF holds at most 255 colours besides the transparent one");
    std::string file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, append_gif_bytes, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (const auto& [color, index] : indexes)
        map->Colors[index] = {color[0], color[1], color[2]};
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map);
    for (auto& pixels : indexed) {
        GraphicsControlBlock control{
            .DisposalMode = DISPOSAL_UNSPECIFIED, .UserInputFlag = false, .DelayTime = 0, .TransparentColor = 255};
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr);
        for (std::uint32_t y = 0; y < height; ++y)
            EGifPutLine(gif, pixels.data() + std::size_t{y} * width, static_cast<int>(width));
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

} // namespace vorna::core::testing
