#include "core/thumbnails/picture_thumbnail.h"

#include <webp/encode.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/test_pictures.h"

namespace vorna::core {
namespace {

using testing::Rgba;

class PictureThumbnailTest : public vorna::testing::TempFolderTest {
protected:
    std::string write(std::string_view name, const std::string& content) {
        return temp.write_file(name, content).string();
    }
};

// BGRA bytes of one pixel of a thumbnail.
Rgba bgra_at(const ThumbnailImage& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

bool near(Rgba a, Rgba b, int tolerance = 12) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    return true;
}

TEST_F(PictureThumbnailTest, ScalesToFitTheSquareKeepingTheAspectRatio) {
    // Left half red, right half opaque blue.
    const auto halves = [](std::uint32_t x, std::uint32_t) { return x < 400 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; };
    const std::string wide = write("wide.png", testing::png_file(800, 600, halves));
    auto image = render_picture_thumbnail(wide, 256);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 256u);
    EXPECT_EQ(image->height, 192u);
    ASSERT_EQ(image->pixels.size(), 256u * 192 * 4);
    EXPECT_EQ(bgra_at(*image, 10, 10), (Rgba{0, 0, 255, 255}));   // red, as BGRA
    EXPECT_EQ(bgra_at(*image, 250, 180), (Rgba{255, 0, 0, 255})); // blue, as BGRA

    const auto grey = [](std::uint32_t, std::uint32_t) { return Rgba{128, 128, 128, 255}; };
    const std::string tall = write("tall.jpg", testing::jpeg_file(30, 90, grey));
    const std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> sizes[] = {
        {64, {21, 64}}, {0, {1, 1}}, {180, {60, 180}}, {2, {1, 2}}};
    for (auto [size, dimensions] : sizes) {
        auto scaled = render_picture_thumbnail(tall, size);
        ASSERT_TRUE(scaled) << scaled.error();
        EXPECT_EQ(std::pair(scaled->width, scaled->height), dimensions) << size;
        EXPECT_TRUE(near(bgra_at(*scaled, 0, 0), Rgba{128, 128, 128, 255}));
    }

    const std::string rgba = testing::rgba_pixels(30, 20, [](auto, auto) { return Rgba{10, 20, 30, 255}; });
    std::uint8_t* encoded = nullptr;
    const std::size_t length =
        WebPEncodeLosslessRGBA(reinterpret_cast<const std::uint8_t*>(rgba.data()), 30, 20, 30 * 4, &encoded);
    const std::string webp = write("small.webp", std::string(reinterpret_cast<char*>(encoded), length));
    WebPFree(encoded);
    auto from_webp = render_picture_thumbnail(webp, 15);
    ASSERT_TRUE(from_webp) << from_webp.error();
    EXPECT_EQ(std::pair(from_webp->width, from_webp->height), std::pair(15u, 10u));
    EXPECT_EQ(bgra_at(*from_webp, 7, 5), (Rgba{30, 20, 10, 255}));
}

TEST_F(PictureThumbnailTest, TurnsPicturesUprightByTheirRecordedOrientation) {
    // 40 × 20: left half red, right half green, in the top row band a blue stripe.
    const auto marked = [](std::uint32_t x, std::uint32_t y) {
        if (y < 5) return Rgba{0, 0, 255, 255};
        return x < 20 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
    };
    const Rgba blue{255, 0, 0, 255}; // as BGRA
    const Rgba red{0, 0, 255, 255};
    const Rgba green{0, 255, 0, 255};
    struct Case {
        int orientation;
        std::uint32_t width, height;
        Rgba top_left, bottom_right;
    };
    const Case cases[] = {
        {0, 40, 20, blue, green}, {1, 40, 20, blue, green}, {3, 40, 20, green, blue},
        {6, 20, 40, red, blue},   {8, 20, 40, blue, red},   {2, 40, 20, blue, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string path = write("turned.jpg", testing::jpeg_file(40, 20, marked, c.orientation));
        auto image = render_picture_thumbnail(path, 40);
        ASSERT_TRUE(image) << image.error();
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_TRUE(near(bgra_at(*image, 1, 1), c.top_left));
        EXPECT_TRUE(near(bgra_at(*image, image->width - 2, image->height - 2), c.bottom_right));
    }
}

TEST_F(PictureThumbnailTest, EveryTurnMapsTheCornersItShould) {
    // 3 × 2 pixels numbered 0..5 in the red byte.
    ThumbnailImage image{3, 2, {}};
    for (std::uint8_t i = 0; i < 6; ++i) image.pixels.insert(image.pixels.end(), {i, 0, 0, 255});
    const auto red_bytes = [](const ThumbnailImage& turned) {
        std::string order;
        for (std::size_t i = 0; i < turned.pixels.size(); i += 4) order += char('0' + turned.pixels[i]);
        return order;
    };
    const std::pair<int, std::string> cases[] = {
        {1, "012345"}, {2, "210543"}, {3, "543210"}, {4, "345012"},
        {5, "031425"}, {6, "304152"}, {7, "524130"}, {8, "251403"},
    };
    for (const auto& [orientation, order] : cases) {
        const ThumbnailImage turned = apply_orientation(image, orientation);
        EXPECT_EQ(red_bytes(turned), order) << orientation;
        EXPECT_EQ(turned.width, orientation >= 5 ? 2u : 3u);
    }
}

TEST_F(PictureThumbnailTest, DecoderErrors) {
    const std::string text = write("note.png", "this is not a picture");
    EXPECT_FALSE(render_picture_thumbnail(text, 64));
    const std::string png = testing::png_file(50, 50, [](auto, auto) { return Rgba{1, 2, 3, 255}; });
    const std::string damaged = write("damaged.png", png.substr(0, png.size() / 2));
    EXPECT_FALSE(render_picture_thumbnail(damaged, 64));
    EXPECT_FALSE(render_picture_thumbnail((temp / "missing.png").string(), 64));

    // A valid header declaring 20,000 × 20,000 pixels: 1.6 GB once decoded.
    std::string header("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x4E\x20\0\0\x4E\x20\x08\x06\0\0\0", 29);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data() + 12), 17);
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((crc >> shift) & 0xFF);
    const std::string huge = write("huge.png", header + png.substr(33));
    auto refused = render_picture_thumbnail(huge, 64);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("536870912"), std::string::npos) << refused.error();
}

} // namespace
} // namespace vorna::core
