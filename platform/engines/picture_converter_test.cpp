#include "platform/engines/picture_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/picture/png_reader.h"
#include "testing/test_pictures.h"

namespace vorna::platform {
namespace {

using core::testing::Rgba;

struct Png {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<std::string> chunks;
};

std::uint32_t be32(std::string_view bytes, std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// The header and the chunk names of a PNG file.
Png read_png_layout(std::string_view png) {
    Png layout;
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const std::uint32_t length = be32(png, at);
        layout.chunks.emplace_back(png.substr(at + 4, 4));
        if (layout.chunks.back() == "IHDR") {
            layout.width = be32(png, at + 8);
            layout.height = be32(png, at + 12);
            layout.bit_depth = png[at + 16];
            layout.colour_type = png[at + 17];
        }
        at += 12 + length;
    }
    return layout;
}

Rgba pixel_of(const std::string& png, std::uint32_t x, std::uint32_t y) {
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    const auto decoded = core::decode_png(bytes);
    if (!decoded) return {};
    const std::size_t at = (std::size_t{y} * decoded->width + x) * 4;
    return {decoded->rgba[at], decoded->rgba[at + 1], decoded->rgba[at + 2], decoded->rgba[at + 3]};
}

bool near(Rgba a, Rgba b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 40) return false;
    return true;
}

TEST(PictureConverter, UprightBoundedRgbPngs) {
    constexpr Rgba red{220, 20, 20, 255};
    constexpr Rgba blue{20, 20, 220, 255};
    const auto plain = [](std::uint32_t, std::uint32_t) { return Rgba{90, 160, 60, 255}; };
    // Red on top, blue below; stored turned a quarter, the file asks for the turn back.
    const auto stored_turned = [&](std::uint32_t x, std::uint32_t) { return x < 1500 ? red : blue; };
    const auto see_through = [](std::uint32_t x, std::uint32_t) { return Rgba{200, 100, 50, std::uint8_t(x % 256)}; };
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case cases[] = {
        {"a 4000 x 3000 JPEG", core::testing::jpeg_file(4000, 3000, plain), 900, 675},
        {"a 3000 x 4000 JPEG turned by its EXIF mark", core::testing::jpeg_file(3000, 4000, stored_turned, 6), 900,
         675},
        {"900 x 900 with transparency", core::testing::png_file(900, 900, see_through), 900, 900},
        {"10 x 2000", core::testing::png_file(10, 2000, plain), 5, 900},
        {"1 x 5000", core::testing::png_file(1, 5000, plain), 1, 900},
        {"an animated GIF", core::testing::gif_file(40, 30, {plain, [](auto, auto) { return Rgba{0, 0, 0, 255}; }}),
         40, 30},
    };
    const ImagePictureConverter converter;
    EXPECT_TRUE(converter.extra_formats().empty());
    // Each picture is converted once: a 12-megapixel JPEG takes seconds in this build.
    std::vector<std::string> pngs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto png = converter.convert(c.bytes);
        ASSERT_TRUE(png);
        pngs.push_back(*png);
        const Png layout = read_png_layout(*png);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.bit_depth, 8);
        EXPECT_EQ(layout.colour_type, 2);
        ASSERT_GE(layout.chunks.size(), 3u);
        EXPECT_EQ(layout.chunks.front(), "IHDR");
        EXPECT_EQ(layout.chunks.back(), "IEND");
        for (std::size_t i = 1; i + 1 < layout.chunks.size(); ++i) EXPECT_EQ(layout.chunks[i], "IDAT");
    }
    const std::string& upright = pngs[1];
    EXPECT_TRUE(near(pixel_of(upright, 450, 10), red));
    EXPECT_TRUE(near(pixel_of(upright, 450, 660), blue));
    // Alpha is dropped without blending: the colour stays whatever the alpha was.
    EXPECT_EQ(pixel_of(pngs[2], 0, 0), (Rgba{200, 100, 50, 255}));
    // The first frame of the animation.
    EXPECT_TRUE(near(pixel_of(pngs[5], 5, 5), Rgba{90, 160, 60, 255}));
}

TEST(PictureConverter, UnknownOrUnreadableBytesGiveNothing) {
    const ImagePictureConverter converter;
    EXPECT_EQ(converter.convert(""), std::nullopt);
    EXPECT_EQ(converter.convert("just some text, not a picture"), std::nullopt);
    EXPECT_EQ(converter.convert(std::string("\x89PNG\r\n\x1a\n", 8) + "broken"), std::nullopt);
    // Recognised, but no decoder here reads them.
    EXPECT_EQ(picture_signature(std::string("II*\0", 4)), PictureSignature::tiff);
    EXPECT_EQ(converter.convert(std::string("II*\0", 4) + std::string(64, '\0')), std::nullopt);
    EXPECT_EQ(picture_signature("P6\n1 1\n255\nabc"), PictureSignature::pnm);
    EXPECT_EQ(picture_signature(std::string("\0\0\0\x1c" "ftypavif", 12)), PictureSignature::avif);
    EXPECT_EQ(picture_signature("#?RADIANCE\n"), PictureSignature::radiance_hdr);
    EXPECT_EQ(picture_signature("farbfeld"), PictureSignature::farbfeld);
    EXPECT_EQ(picture_signature("DDS |"), PictureSignature::dds);
    EXPECT_EQ(picture_signature("\x76\x2F\x31\x01"), PictureSignature::open_exr);
}

} // namespace
} // namespace vorna::platform
