#include "content/index/index_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

using IndexLocation = testing::TempFolderTest;

TEST_F(IndexLocation, MakesAPrivateFolderAndFileEvenUnderAPermissiveUmask) {
    const mode_t old = ::umask(0);
    auto path = content_index_path((temp / "data/explorer").string());
    ::umask(old);
    ASSERT_TRUE(path) << path.error().display_text();
    EXPECT_EQ(*path, (temp / "data/explorer/content-index/index.sqlite3").string());
    EXPECT_EQ(mode_of(temp / "data/explorer/content-index"), 0700u);
    EXPECT_EQ(mode_of(*path), 0600u);
    EXPECT_EQ(fs::file_size(*path), 0u);
}

TEST_F(IndexLocation, TightensModesOfAnExistingFolderFileAndSideFiles) {
    const fs::path folder = temp.make_folder("content-index");
    fs::permissions(folder, fs::perms(0755));
    temp.write_file("content-index/index.sqlite3", "");
    temp.write_file("content-index/index.sqlite3-wal", "");
    fs::permissions(folder / "index.sqlite3", fs::perms(0644));
    fs::permissions(folder / "index.sqlite3-wal", fs::perms(0666));
    ASSERT_TRUE(content_index_path(temp.path().string()));
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "index.sqlite3"), 0600u);
    EXPECT_EQ(mode_of(folder / "index.sqlite3-wal"), 0600u);
}

TEST_F(IndexLocation, RefusesLinksAndSideFilesThatAreNotRegularFiles) {
    const fs::path elsewhere = temp.make_folder("elsewhere");
    {
        SCOPED_TRACE("content-index is a link");
        testing::TempFolder base;
        fs::create_directory_symlink(elsewhere, base / "content-index");
        EXPECT_FALSE(content_index_path(base.path().string()));
        EXPECT_FALSE(fs::exists(elsewhere / "index.sqlite3"));
    }
    {
        SCOPED_TRACE("the database is a link");
        testing::TempFolder base;
        fs::create_directory(base / "content-index");
        fs::create_symlink(elsewhere / "target", base / "content-index/index.sqlite3");
        EXPECT_FALSE(content_index_path(base.path().string()));
        EXPECT_FALSE(fs::exists(elsewhere / "target"));
    }
    for (const char* side : {"index.sqlite3-wal", "index.sqlite3-shm", "index.sqlite3-journal"}) {
        SCOPED_TRACE(side);
        testing::TempFolder base;
        fs::create_directories(base / "content-index" / side);
        auto path = content_index_path(base.path().string());
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error().display_text(), side_file_refused);
    }
    {
        SCOPED_TRACE("a side file is a link");
        testing::TempFolder base;
        fs::create_directory(base / "content-index");
        const fs::path target = elsewhere / "wal";
        fs::create_symlink(target, base / "content-index/index.sqlite3-wal");
        EXPECT_FALSE(content_index_path(base.path().string()));
    }
}

TEST(IndexSideFiles, AreTheDatabasePathWithTheirSuffixes) {
    EXPECT_EQ(index_side_files("/x/index.sqlite3"),
              (std::array<std::string, 3>{"/x/index.sqlite3-wal", "/x/index.sqlite3-shm", "/x/index.sqlite3-journal"}));
}

}  // namespace
}  // namespace vorna::content
