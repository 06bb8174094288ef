// Staging the extracted files beside the install folder: moved whole within
// one file system, copied file by file across two.
#include "platform/media/ffmpeg_staging.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/fs/write_all.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

struct stat status_of(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class FfmpegStagingTest : public testing::TempFolderTest {
protected:
    // An extraction folder "out" in `where` holding the manifest's files.
    ExtractionFolders extracted_in(const fs::path& where) {
        const fs::path out = where / "out";
        EXPECT_EQ(::mkdir(out.c_str(), 0700), 0);
        ExtractionFolders folders;
        auto opened = OwnedFolder::open(out.string(), base::UniqueFd(::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), "out");
        EXPECT_TRUE(opened);
        // Made as the extraction makes them, so that the folder records them.
        for (const auto& [name, content] : {std::pair{"ffmpeg", &ffmpeg}, std::pair{"LICENSE.txt", &license}}) {
            auto file = opened->create_file(name);
            EXPECT_TRUE(file && core::write_all(file->get(), *content));
        }
        folders.extraction.emplace(std::move(*opened));
        return folders;
    }
    SafeFolder parent() {
        auto opened = SafeFolder::open_base(temp.make_folder("parent"));
        EXPECT_TRUE(opened);
        return std::move(*opened);
    }

    const std::string ffmpeg = "ffmpeg program";
    const std::string license = "license";
    const core::FfmpegManifestFile files[2] = {
        {.archive_path = "top/bin/ffmpeg", .name = "ffmpeg", .sha256 = "", .size = ffmpeg.size(), .executable = true},
        {.archive_path = "top/LICENSE.txt", .name = "LICENSE.txt", .sha256 = "", .size = license.size(), .executable = false},
    };
};

TEST_F(FfmpegStagingTest, WithinOneFileSystemTheExtractionFolderItselfBecomesTheStagedFolder) {
    SafeFolder target = parent();
    ExtractionFolders folders = extracted_in(temp.make_folder("work"));
    const ino_t inode = status_of(temp / "work/out").st_ino;
    ASSERT_TRUE(stage_extracted_folder(target, ".download-1", files, folders));
    EXPECT_FALSE(folders.extraction);
    ASSERT_TRUE(folders.staged);
    EXPECT_EQ(folders.staged->path(), (temp / "parent/.download-1").string());
    EXPECT_EQ(status_of(temp / "parent/.download-1").st_ino, inode);
    // The moved folder is removed from its new place with what it recorded.
    OwnedFolder::remove(std::move(*folders.staged));
    EXPECT_FALSE(fs::exists(temp / "parent/.download-1/ffmpeg"));
}

TEST_F(FfmpegStagingTest, AcrossFileSystemsEachFileIsCopiedAndALinkedSourceIsRefused) {
    auto other = testing::temp_folder_on_another_device(temp.path());
    if (!other) GTEST_SKIP() << "no second file system here";
    SafeFolder target = parent();
    ExtractionFolders folders = extracted_in(other->path());
    ASSERT_TRUE(stage_extracted_folder(target, ".download-2", files, folders));
    ASSERT_TRUE(folders.extraction);
    ASSERT_TRUE(folders.staged);
    const fs::path staged = temp / "parent/.download-2";
    EXPECT_EQ(status_of(staged).st_mode & 07777, 0700u);
    EXPECT_EQ(status_of(staged / "ffmpeg").st_mode & 07777, 0755u);
    EXPECT_EQ(status_of(staged / "LICENSE.txt").st_mode & 07777, 0644u);
    EXPECT_EQ(testing::read_file(staged / "ffmpeg"), ffmpeg);

    fs::remove(other->path() / "out/ffmpeg");
    fs::create_symlink(other->path() / "out/LICENSE.txt", other->path() / "out/ffmpeg");
    EXPECT_FALSE(stage_extracted_folder(target, ".download-3", files, folders));
    ASSERT_TRUE(folders.staged);
    EXPECT_EQ(folders.staged->path(), (temp / "parent/.download-3").string());
    OwnedFolder::remove(std::move(*folders.staged));
    EXPECT_FALSE(fs::exists(temp / "parent/.download-3"));
}

TEST_F(FfmpegStagingTest, WithoutAnExtractionFolderNothingIsStaged) {
    SafeFolder target = parent();
    ExtractionFolders none;
    const auto staged = stage_extracted_folder(target, ".download-4", files, none);
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error().error.display_text(), "풀던 폴더가 없습니다.");
    EXPECT_FALSE(fs::exists(temp / "parent/.download-4"));
}

} // namespace
} // namespace vorna::platform
