#include "core/thumbnails/thumbnail_cache.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/thumbnails/picture_thumbnail.h"
#include "test_support/temp_folder.h"
#include "testing/test_pictures.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using testing::Rgba;

ThumbnailImage solid(std::uint32_t width, std::uint32_t height, Rgba bgra) {
    ThumbnailImage image{width, height, {}};
    for (std::uint32_t i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), bgra.begin(), bgra.end());
    return image;
}

ThumbnailResult some(ThumbnailImage image) { return std::optional(std::move(image)); }

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ThumbnailCacheTest : public vorna::testing::TempFolderTest {
protected:
    std::string cache() const { return (temp / "data/thumbs").string(); }
    std::string picture(std::string_view name, std::uint32_t width, std::uint32_t height, Rgba rgba) {
        return temp.write_file(name, testing::png_file(width, height, [=](auto, auto) { return rgba; })).string();
    }
    ThumbnailResult make(const std::string& path, std::uint32_t size, ThumbnailRenderer renderer = {}) {
        return make_thumbnail({.path = path, .size = size, .cache_folder = cache(), .renderer = std::move(renderer)});
    }
};

TEST_F(ThumbnailCacheTest, StoredFilesArePlainRgbaPngsThatReadBackAsBgra) {
    ThumbnailImage image = solid(3, 2, {1, 2, 3, 200});
    image.pixels[4] = 99; // second pixel's blue
    image.pixels.insert(image.pixels.end(), {7, 7, 7, 7, 7}); // beyond width × 4 × height: ignored
    ASSERT_TRUE(store_thumbnail_png(cache(), "k1", image)); // makes the missing folders
    const std::string file = vorna::testing::read_file(fs::path(cache()) / "k1.png");
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(file.substr(12, 4), "IHDR");
    EXPECT_EQ(file.substr(16, 13), std::string("\0\0\0\x03\0\0\0\x02\x08\x06\0\0\0", 13)); // depth 8, RGBA, not interlaced
    EXPECT_EQ(names_in(cache()), std::vector<std::string>{"k1.png"});

    image.pixels.resize(3 * 2 * 4);
    EXPECT_EQ(load_cached_thumbnail(cache(), "k1"), image);
    EXPECT_EQ(load_cached_thumbnail(cache(), "absent"), std::nullopt);
}

TEST_F(ThumbnailCacheTest, ImagesWithTooFewPixelBytesAreRefused) {
    ThumbnailImage short_image = solid(4, 4, {0, 0, 0, 255});
    short_image.pixels.pop_back();
    const ThumbnailImage huge{0xFFFFFFFF, 0xFFFFFFFF, {1, 2, 3, 4}};
    for (const ThumbnailImage& image : {short_image, huge}) {
        auto stored = store_thumbnail_png(cache(), "bad", image);
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error().display_text(), thumbnail_size_mismatch);
    }
    EXPECT_TRUE(names_in(cache()).empty());
}

// Temporaries left at the names this process's writes of the key take next
// neither block the write nor are written through.
TEST_F(ThumbnailCacheTest, AStaleTemporaryDoesNotBlockItsKey) {
    std::vector<std::string> stale;
    for (int n = 0; n < 50; ++n) stale.push_back(fmt::format(".k2.png.{}.{}.tmp", ::getpid(), n));
    for (const std::string& name : stale) temp.write_file("data/thumbs/" + name, "left by a failed write");
    const ThumbnailImage image = solid(2, 2, {9, 9, 9, 255});
    ASSERT_TRUE(store_thumbnail_png(cache(), "k2", image));
    EXPECT_EQ(load_cached_thumbnail(cache(), "k2"), image);
    for (const std::string& name : stale) EXPECT_EQ(vorna::testing::read_file(fs::path(cache()) / name), "left by a failed write");
}

TEST_F(ThumbnailCacheTest, AFailedWriteRemovesItsTemporaryAndTheKeyStaysUsable) {
    ASSERT_TRUE(fs::create_directories(cache()));
    // A file-size limit below the PNG's size makes the write fail part-way.
    const ThumbnailImage noisy = [] {
        ThumbnailImage image{64, 64, {}};
        for (std::uint32_t i = 0; i < 64 * 64 * 4; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i * 7919 % 251));
        return image;
    }();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto failed = store_thumbnail_png(cache(), "k3", noisy);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(names_in(cache()).empty());

    ASSERT_TRUE(store_thumbnail_png(cache(), "k3", noisy));
    EXPECT_EQ(load_cached_thumbnail(cache(), "k3"), noisy);
}

TEST_F(ThumbnailCacheTest, PicturesAreMadeOnceAndThenServedFromTheCache) {
    const std::string path = picture("photo.PNG", 40, 20, {255, 0, 0, 255});
    auto first = make(path, 16);
    ASSERT_TRUE(first && *first) << (first ? "" : first.error());
    EXPECT_EQ(std::pair((*first)->width, (*first)->height), std::pair(16u, 8u));
    const auto stored = names_in(cache());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].size(), 32u + 4);

    // A hit is served from the cached file, whatever the picture now holds.
    const ThumbnailImage marker = solid(5, 5, {1, 2, 3, 255});
    ASSERT_TRUE(store_thumbnail_png(cache(), stored[0].substr(0, 32), marker));
    EXPECT_EQ(make(path, 16), some(marker));

    // Another size is another key.
    EXPECT_EQ((*make(path, 8))->width, 8u);
    EXPECT_EQ(names_in(cache()).size(), 2u);
}

TEST_F(ThumbnailCacheTest, AChangedFileMissesTheCacheAndKeepsTheOldEntry) {
    const std::string path = picture("a.png", 10, 10, {0, 255, 0, 255});
    ASSERT_TRUE(make(path, 10));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 500'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_TRUE(make(path, 10));
    EXPECT_EQ(names_in(cache()).size(), 2u);
}

TEST_F(ThumbnailCacheTest, ADamagedCacheFileIsDeletedAndReplaced) {
    const std::string path = picture("a.gif.png", 10, 10, {0, 0, 255, 255});
    ASSERT_TRUE(make(path, 10));
    const fs::path cached = fs::path(cache()) / names_in(cache())[0];
    fs::resize_file(cached, 0);
    EXPECT_EQ(load_cached_thumbnail(cache(), cached.stem().string()), std::nullopt);
    EXPECT_FALSE(fs::exists(cached));

    { std::ofstream(cached) << "garbage"; }
    auto again = make(path, 10);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ(load_cached_thumbnail(cache(), cached.stem().string()), **again);
}

TEST_F(ThumbnailCacheTest, OtherKindsGoToTheRenderer) {
    temp.write_file("clip.mp4", "not really a video");
    temp.write_file("paper.pdf", "%PDF");
    std::vector<std::pair<PreviewKind, std::uint32_t>> calls;
    const ThumbnailRenderer renderer = [&](std::string_view, PreviewKind kind, std::uint32_t size) -> ThumbnailResult {
        calls.emplace_back(kind, size);
        if (kind == PreviewKind::Pdf) return std::unexpected(std::string("no pdf renderer"));
        return solid(4, 3, {5, 6, 7, 255});
    };
    EXPECT_EQ(make((temp / "clip.mp4").string(), 64, renderer), some(solid(4, 3, {5, 6, 7, 255})));
    EXPECT_EQ(make((temp / "clip.mp4").string(), 64, renderer), some(solid(4, 3, {5, 6, 7, 255})));
    EXPECT_EQ(make((temp / "paper.pdf").string(), 32, renderer), ThumbnailResult(std::unexpected(std::string("no pdf renderer"))));
    const std::vector<std::pair<PreviewKind, std::uint32_t>> expected = {{PreviewKind::Video, 64}, {PreviewKind::Pdf, 32}};
    EXPECT_EQ(calls, expected); // the second video request was a hit
}

TEST_F(ThumbnailCacheTest, NoPreviewKindReadsNothingAndErrorsCarryTheirText) {
    EXPECT_EQ(make((temp / "missing.txt").string(), 64), ThumbnailResult(std::nullopt));
    EXPECT_EQ(make((temp / "folder/").string(), 64), ThumbnailResult(std::nullopt));
    auto missing = make((temp / "missing.png").string(), 64);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), FsError::os(ENOENT).display_text());
    EXPECT_FALSE(fs::exists(cache()));

    // A cache that cannot be written still gives the thumbnail.
    temp.write_file("data/thumbs", "a file where the folder should be");
    const std::string path = picture("b.jpg.png", 6, 6, {9, 8, 7, 255});
    auto made = make(path, 6);
    ASSERT_TRUE(made && *made);
    EXPECT_EQ((*made)->width, 6u);
}

// Neither a cached thumbnail nor the picture itself may hold the worker: a
// FIFO is refused instead of waited on, a link at a cache name is not
// followed, and a link to an endless device is not read.
TEST_F(ThumbnailCacheTest, SpecialFilesAreRefusedWithoutWaiting) {
    const ThumbnailImage image = solid(2, 2, {1, 2, 3, 255});
    ASSERT_TRUE(store_thumbnail_png(cache(), "real", image));
    ASSERT_EQ(::mkfifo((fs::path(cache()) / "fifo.png").c_str(), 0600), 0);
    fs::create_symlink(fs::path(cache()) / "real.png", fs::path(cache()) / "linked.png");
    fs::create_symlink("/dev/zero", fs::path(cache()) / "zero.png");
    for (const char* key : {"fifo", "linked", "zero"}) EXPECT_EQ(load_cached_thumbnail(cache(), key), std::nullopt) << key;
    EXPECT_EQ(load_cached_thumbnail(cache(), "real"), image);

    const fs::path fifo_picture = temp / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo_picture.c_str(), 0600), 0);
    const auto refused = render_picture_thumbnail(fifo_picture.string(), 64);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "일반 파일이 아닙니다.");
    fs::create_symlink("/dev/zero", temp / "zero.png");
    EXPECT_FALSE(render_picture_thumbnail((temp / "zero.png").string(), 64));
    // A link to a picture is how many folders hold pictures; it is followed.
    fs::create_symlink(picture("real.png", 4, 4, {9, 9, 9, 255}), temp / "linked.png");
    EXPECT_TRUE(render_picture_thumbnail((temp / "linked.png").string(), 4));
}

} // namespace
} // namespace vorna::core
