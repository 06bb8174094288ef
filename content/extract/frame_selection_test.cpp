#include "content/extract/frame_selection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "content/extract/scratch_folder.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using testing::TempFolderTest;

FrameSample sample(std::string pixels, std::string signature = std::string(48, '\0')) {
    return {std::move(pixels), std::move(signature)};
}

TEST(KeepDistinctFrame, NearCopiesAreDroppedAndVisibleChangesKept) {
    const std::string base(1000, '\x80');
    std::string noisy = base;
    for (std::size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = static_cast<char>(0x80 + (i % 2 ? 24 : -24));
    std::string one_in_thousand = base; // 0.1 % of the bytes changed: below the threshold
    one_in_thousand[0] = 0;
    std::string two_in_thousand = base; // 0.2 %: not below it, so kept
    two_in_thousand[0] = two_in_thousand[1] = 0;
    std::string color_shift(48, '\0');
    color_shift[0] = 25; // 25 / 48 / 255 is about 0.002: kept

    struct Case {
        const char* what;
        FrameSample candidate;
        bool kept;
    };
    const Case cases[] = {
        {"identical", sample(base), false},
        {"noise of 24", sample(noisy), false},
        {"0.1 % changed", sample(one_in_thousand), false},
        {"0.2 % changed", sample(two_in_thousand), true},
        {"colour summary changed", sample(base, color_shift), true},
        // Only the common length is compared, but the share is of the kept frame's length.
        {"shorter candidate", sample(base.substr(0, 500)), false},
    };
    for (const auto& c : cases) {
        std::vector<KeptFrame> kept;
        keep_distinct_frame(kept, sample(base), 1.0);
        keep_distinct_frame(kept, c.candidate, 2.0);
        EXPECT_EQ(kept.size(), c.kept ? 2u : 1u) << c.what;
        EXPECT_EQ(kept.back().seconds, c.kept ? 2.0 : 1.0) << c.what;
    }
}

TEST(SpreadFrameTimes, FirstAndLastAlwaysChosen) {
    std::vector<KeptFrame> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({static_cast<double>(i), {}, {}});
    EXPECT_EQ(spread_frame_times(ten, 4), (std::vector<double>{0, 3, 6, 9}));
    EXPECT_EQ(spread_frame_times(ten, 1), (std::vector<double>{0}));
    EXPECT_TRUE(spread_frame_times(ten, 0).empty());
    EXPECT_EQ(spread_frame_times(ten, 10).size(), 10u);
    EXPECT_TRUE(spread_frame_times({}, 5).empty());

    std::vector<KeptFrame> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({static_cast<double>(i), {}, {}});
    const auto picked = spread_frame_times(many, 96);
    ASSERT_EQ(picked.size(), 96u);
    EXPECT_EQ(picked.front(), 0);
    EXPECT_EQ(picked.back(), 199);
}

class ScratchFolders : public TempFolderTest {};

TEST_F(ScratchFolders, PrivateDistinctAndRemovedWithoutFollowingLinks) {
    vorna::testing::ScopedEnv tmpdir;
    tmpdir.set("TMPDIR", temp.path().string());
    auto first = create_scratch_folder();
    auto second = create_scratch_folder();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    EXPECT_EQ(std::filesystem::path(first->path()).parent_path(), temp.path());
    EXPECT_TRUE(std::filesystem::path(first->path())
                    .filename()
                    .string()
                    .starts_with("vorna-" + std::to_string(::getpid()) + "-"));
    struct stat info {};
    ASSERT_EQ(::stat(first->path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // A link inside points at a file outside: the link goes, the file stays.
    const auto outside = temp.write_file("outside.txt", "keep me");
    const std::string folder = first->path();
    std::filesystem::create_symlink(outside, folder + "/link");
    std::filesystem::create_directory(folder + "/sub");
    temp.write_file(std::filesystem::path(folder + "/sub/f").lexically_relative(temp.path()).string(), "x");
    std::filesystem::create_symlink(temp.path(), folder + "/sub/up");
    *first = std::move(*second);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::exists(outside));

    vorna::testing::ScopedEnv missing;
    missing.set("TMPDIR", (temp / "no-such-folder").string());
    EXPECT_FALSE(make_scratch_folder().has_value());
}

TEST_F(ScratchFolders, CopiesKeepAShortCleanExtension) {
    vorna::testing::ScopedEnv tmpdir;
    tmpdir.set("TMPDIR", temp.path().string());
    struct Case {
        std::string_view name;
        std::string_view extension;
    };
    const Case cases[] = {{"clip.m4v.part", "part"},    {"a.MP4", "mp4"},  {"a.-", ""}, {"noext", ""}, {".mp3", ""},
                          {"a.abcdefghij", "abcdefgh"}, {"a.m-p_3", "mp3"}};
    for (const auto& c : cases)
        EXPECT_EQ(scratch_extension(c.name), c.extension) << c.name;

    const auto source = temp.write_file("clip.m4v.part", "media bytes");
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    auto copy = copy_to_scratch(base::UniqueFd(fd), source.string());
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    ASSERT_TRUE(copy && *copy);
    EXPECT_EQ(std::filesystem::path((*copy)->path).filename(), "media.part");
    EXPECT_EQ(vorna::testing::read_file((*copy)->path), "media bytes");
    const std::string folder = (*copy)->folder.path();
    copy->reset();
    EXPECT_FALSE(std::filesystem::exists(folder));

    const auto punctuation = temp.write_file("odd.-", "x");
    auto skipped =
        copy_to_scratch(base::UniqueFd(::open(punctuation.c_str(), O_RDONLY | O_CLOEXEC)), punctuation.string());
    ASSERT_TRUE(skipped);
    EXPECT_FALSE(skipped->has_value());
}

} // namespace
} // namespace vorna::content
