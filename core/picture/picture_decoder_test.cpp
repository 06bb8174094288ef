#include "core/picture/picture_decoder.h"

#include <cstring>

#include <gtest/gtest.h>
#include <webp/encode.h>

#include "core/picture/gif_reader.h"
#include "core/picture/jpeg_reader.h"
#include "core/picture/png_reader.h"
#include "testing/test_pictures.h"

namespace vorna::core {
namespace {

using testing::Rgba;

std::span<const std::uint8_t> as_bytes(const std::string& file) {
    return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// 7 × 5 pixels, every one different, one of them fully transparent.
Rgba pattern(std::uint32_t x, std::uint32_t y) {
    if (x == 1 && y == 1) return {0, 0, 0, 0};
    return {std::uint8_t(x * 30 + 10), std::uint8_t(y * 50 + 5), std::uint8_t((x + y) * 10), 255};
}
Rgba opaque_pattern(std::uint32_t x, std::uint32_t y) {
    Rgba p = pattern(x, y);
    p[3] = 255;
    return p;
}
constexpr std::uint32_t pattern_width = 7;
constexpr std::uint32_t pattern_height = 5;

std::string webp_lossless(std::uint32_t width, std::uint32_t height, const testing::PixelAt& at) {
    const std::string rgba = testing::rgba_pixels(width, height, at);
    std::uint8_t* encoded = nullptr;
    const std::size_t length = WebPEncodeLosslessRGBA(reinterpret_cast<const std::uint8_t*>(rgba.data()), int(width),
                                                      int(height), int(width * 4), &encoded);
    std::string file(reinterpret_cast<char*>(encoded), length);
    WebPFree(encoded);
    return file;
}

TEST(PictureDecoder, EveryFormatDecodesToItsPixels) {
    struct Case {
        const char* name;
        std::string file;
        Rgba (*expected)(std::uint32_t, std::uint32_t);
    };
    const std::uint32_t w = pattern_width;
    const std::uint32_t h = pattern_height;
    const Case cases[] = {
        {"PNG 8-bit RGBA", testing::png_file(w, h, pattern), pattern},
        {"PNG 16-bit RGBA", testing::png_file(w, h, pattern, 16), pattern},
        {"PNG grey",
         testing::png_file(
             w, h,
             [](auto x, auto) {
                 return Rgba{std::uint8_t(x * 9), 0, 0, 255};
             },
             8, 0),
         [](std::uint32_t x, std::uint32_t) {
             return Rgba{std::uint8_t(x * 9), std::uint8_t(x * 9), std::uint8_t(x * 9), 255};
         }},
        {"GIF", testing::gif_file(w, h, {pattern}), pattern},
        {"WebP lossless", webp_lossless(w, h, pattern), pattern},
        {"BMP 24-bit", testing::bmp_file(w, h, pattern, 24), opaque_pattern},
        {"BMP 32-bit", testing::bmp_file(w, h, pattern, 32), pattern},
        {"TGA", testing::tga_file(w, h, pattern, false), pattern},
        {"TGA run-length", testing::tga_file(w, h, pattern, true), pattern},
        {"QOI", testing::qoi_file(w, h, pattern), pattern},
        {"ICO with a PNG",
         testing::ico_file({{16, testing::png_file(1, 1, opaque_pattern)}, {32, testing::png_file(w, h, pattern)}}),
         pattern},
        {"ICO with a bitmap", testing::ico_file({{w, testing::icon_bitmap(w, h, pattern)}}), pattern},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = decode_picture(as_bytes(c.file));
        ASSERT_TRUE(picture) << picture.error();
        ASSERT_EQ(picture->width, w);
        ASSERT_EQ(picture->height, h);
        ASSERT_EQ(picture->rgba.size(), std::size_t{w} * h * 4);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* p = picture->rgba.data() + (std::size_t{y} * w + x) * 4;
                Rgba got{p[0], p[1], p[2], p[3]};
                if (got[3] == 0) got = {0, 0, 0, 0}; // an invisible pixel's colour is the encoder's choice
                EXPECT_EQ(got, c.expected(x, y)) << "at " << x << "," << y;
            }
    }
}

TEST(PictureDecoder, JpegDecodesBaselineAndProgressive) {
    // Two flat 16 × 16 blocks, so compression leaves the colours near exact.
    const auto halves = [](std::uint32_t x, std::uint32_t) {
        return x < 16 ? Rgba{200, 40, 40, 255} : Rgba{30, 60, 220, 255};
    };
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        const std::string file = testing::jpeg_file(32, 16, halves, 0, progressive);
        const auto picture = decode_picture(as_bytes(file));
        ASSERT_TRUE(picture) << picture.error();
        ASSERT_EQ(std::pair(picture->width, picture->height), std::pair(32u, 16u));
        for (const std::uint32_t x : {2u, 29u}) {
            const std::uint8_t* p = picture->rgba.data() + (8 * 32 + x) * 4;
            const Rgba expected = halves(x, 0);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(p[c], expected[c], 6) << x << " channel " << c;
        }
    }
}

// A valid PNG header with the rest of a small file behind it.
std::string png_with_header(std::uint32_t width, std::uint32_t height, int bit_depth) {
    const std::string small = testing::png_file(4, 4, pattern, bit_depth);
    return testing::png_signature() + testing::png_header(width, height, bit_depth, 6) + small.substr(33);
}

std::string gif_screen(std::uint32_t width, std::uint32_t height) {
    std::string file = "GIF89a";
    testing::put_u16_le(file, width);
    testing::put_u16_le(file, height);
    file += std::string("\x80\0\0", 3) + std::string(6, '\0'); // a global table of two colours
    return file + std::string("\x2C\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0\x3B", 16);
}

std::string jpeg_with_size(std::uint16_t width, std::uint16_t height) {
    std::string file = testing::jpeg_file(8, 8, pattern);
    const std::size_t frame = file.find("\xFF\xC0");
    file[frame + 5] = static_cast<char>(height >> 8);
    file[frame + 6] = static_cast<char>(height & 0xFF);
    file[frame + 7] = static_cast<char>(width >> 8);
    file[frame + 8] = static_cast<char>(width & 0xFF);
    return file;
}

std::string webp_lossless_header(std::uint32_t width, std::uint32_t height) {
    // VP8L: signature, then width - 1 and height - 1 in 14 bits each.
    const std::uint32_t bits = (width - 1) | (height - 1) << 14;
    std::string chunk = "VP8L";
    testing::put_u32_le(chunk, 5 + 16);
    chunk += '\x2F';
    testing::put_u32_le(chunk, bits);
    chunk += std::string(16, '\0');
    std::string file = "RIFF";
    testing::put_u32_le(file, static_cast<std::uint32_t>(4 + chunk.size()));
    return file + "WEBP" + chunk;
}

TEST(PictureDecoder, HostileAndDamagedFilesAreRefusedAtTheHeader) {
    const std::string over_limit = "bytes when decoded, more than the limit of 536870912 bytes";
    std::string truncated_png = testing::png_file(40, 40, pattern);
    truncated_png.resize(truncated_png.size() - 30);
    std::string truncated_jpeg = testing::jpeg_file(64, 64, pattern);
    truncated_jpeg.resize(truncated_jpeg.size() / 2);
    const auto few_colors = [](std::uint32_t x, std::uint32_t y) {
        return Rgba{std::uint8_t(x % 8 * 30), std::uint8_t(y % 4 * 60), 0, 255};
    };
    std::string truncated_gif = testing::gif_file(40, 40, {few_colors});
    truncated_gif.resize(truncated_gif.size() / 2);
    std::string truncated_qoi = testing::qoi_file(40, 40, pattern);
    truncated_qoi.resize(truncated_qoi.size() / 2);
    // 8,000 × 8,000 with one IDAT chunk that declares far more bytes than the file holds.
    std::string overclaimed_png = png_with_header(8000, 8000, 8);
    const std::size_t idat = overclaimed_png.find("IDAT") - 4;
    overclaimed_png.replace(idat, 4, "\x7F\xFF\xFF\xFF");
    std::string big_tga = testing::tga_header(65535, 65535, 2, 32, 8);
    big_tga.resize(338, '\xAB');
    std::string sparse_tga = testing::tga_header(8000, 8000, 10, 32, 8);
    sparse_tga += std::string(300, '\xFF');
    std::string big_bmp = testing::bmp_file(2, 2, pattern);
    big_bmp.replace(18, 8, std::string("\x50\xC3\0\0\x50\xC3\0\0", 8)); // 50,000 × 50,000
    std::string short_bmp = testing::bmp_file(2, 2, pattern);
    short_bmp.replace(18, 8, std::string("\x40\x1F\0\0\x40\x1F\0\0", 8)); // 8,000 × 8,000
    std::string big_ico_png = testing::ico_file({{16, png_with_header(20000, 20000, 8)}});
    std::string ico_outside = testing::ico_file({{16, testing::png_file(2, 2, pattern)}});
    ico_outside[6 + 12] = '\x7F'; // its picture starts far past the end

    struct Case {
        const char* name;
        std::string file;
        std::string error_part;
    };
    const Case cases[] = {
        // 11585 × 11585 at 16 bits: just under the limit as RGBA, over it with the decoder's rows.
        {"16-bit PNG under the pixel limit", png_with_header(11585, 11585, 16), over_limit},
        {"PNG whose data cannot fill its rows", png_with_header(8000, 8000, 8), "the image data ends early"},
        {"PNG whose data chunk claims more than the file holds", overclaimed_png, "the image data ends early"},
        {"truncated PNG", truncated_png, "the PNG picture is damaged"},
        {"GIF with a huge canvas", gif_screen(20000, 20000), over_limit},
        {"truncated GIF", truncated_gif, "the GIF picture is damaged"},
        {"JPEG declaring 65,500 × 65,500", jpeg_with_size(65500, 65500), over_limit},
        {"truncated JPEG", truncated_jpeg, "the JPEG picture is damaged"},
        {"WebP declaring 16,383 × 16,383", webp_lossless_header(16383, 16383), over_limit},
        {"338-byte TGA of 65,535 × 65,535", big_tga, over_limit},
        {"run-length TGA too short for its size", sparse_tga, "the TGA picture is damaged: the pixel data ends early"},
        {"BMP of 50,000 × 50,000", big_bmp, over_limit},
        {"BMP too short for its size", short_bmp, "the BMP picture is damaged: the pixel data ends early"},
        {"QOI of 60,000 × 60,000", testing::qoi_header(60000, 60000) + testing::qoi_end(), over_limit},
        {"QOI too short for its size", testing::qoi_header(8000, 8000) + std::string(100, '\xFE') + testing::qoi_end(),
         "the QOI picture is damaged: the pixel data ends early"},
        {"truncated QOI", truncated_qoi, "the QOI picture is damaged: the pixel data ends early"},
        {"ICO holding a huge PNG", big_ico_png, over_limit},
        {"ICO pointing outside the file", ico_outside, "the ICO picture is damaged"},
        {"text", "hello, this is not a picture", "the picture format is not recognised"},
        {"nothing", "", "the picture format is not recognised"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = decode_picture(as_bytes(c.file));
        ASSERT_FALSE(picture);
        EXPECT_NE(picture.error().find(c.error_part), std::string::npos) << picture.error();
    }
}

TEST(PictureDecoder, OnlyTheFirstFrameOfAGifIsRead) {
    const auto red = [](auto, auto) { return Rgba{255, 0, 0, 255}; };
    const auto blue = [](auto, auto) { return Rgba{0, 0, 255, 255}; };
    std::vector<testing::PixelAt> frames(3000, blue);
    frames.front() = red;
    const std::string file = testing::gif_file(4, 4, frames);
    const auto picture = decode_gif(as_bytes(file));
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ((Rgba{picture->rgba[0], picture->rgba[1], picture->rgba[2], picture->rgba[3]}), (Rgba{255, 0, 0, 255}));
}

TEST(PictureDecoder, ProgressiveScansAreBoundedByTheWorkLimit) {
    const std::string file = testing::jpeg_file(64, 64, pattern, 0, true); // ten scans
    EXPECT_TRUE(decode_jpeg(as_bytes(file), {.max_work_pixels = 64 * 64 * 10}));
    const auto refused = decode_jpeg(as_bytes(file), {.max_work_pixels = 64 * 64 * 4});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("too many scans"), std::string::npos) << refused.error();
}

TEST(PictureDecoder, NeedsAreCheckedWithTheCallersShareAndWithoutWrapping) {
    constexpr std::uint64_t most = ~std::uint64_t{0};
    struct Case {
        PictureNeed need;
        PictureLimits limits;
        const char* error_part; // nullptr: allowed
    };
    const Case cases[] = {
        {{.width = 100, .height = 100}, {.max_bytes = 40'000}, nullptr},
        {{.width = 100, .height = 100, .scratch_bytes = 1}, {.max_bytes = 40'000}, "needs 40001 bytes"},
        {{.width = 100, .height = 100}, {.max_bytes = 80'000, .extra_bytes_per_pixel = 4}, nullptr},
        {{.width = 100, .height = 100}, {.max_bytes = 79'999, .extra_bytes_per_pixel = 4}, "needs 80000 bytes"},
        {{.width = 0xFFFFFFFF, .height = 0xFFFFFFFF}, {}, "needs 18446744073709551615 bytes"},
        {{.width = 1, .height = 1, .scratch_bytes = most}, {}, "needs 18446744073709551615 bytes"},
        {{.width = 1000, .height = 1000, .passes = 3}, {.max_work_pixels = 2'999'999}, "3000000 pixel visits"},
        {{.width = 0, .height = 5}, {}, "no pixels"},
    };
    for (const Case& c : cases) {
        const auto error = check_picture_need(c.need, c.limits);
        if (c.error_part == nullptr) {
            EXPECT_FALSE(error) << *error;
        } else {
            ASSERT_TRUE(error) << c.error_part;
            EXPECT_NE(error->find(c.error_part), std::string::npos) << *error;
        }
    }
}

} // namespace
} // namespace vorna::core
