#include "platform/probes/fixture_files.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

core::FileIdentity identity_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {.device = static_cast<std::uint64_t>(info.st_dev), .inode = static_cast<std::uint64_t>(info.st_ino)};
}

TEST(MakeFolderTree, GivesTheIdentitiesOfTheFoldersItMadeInnermostFirstAndNoneThatExisted) {
    vorna::testing::TempFolder temp;
    const fs::path root = temp.make_folder("root");
    const auto made = make_folder_tree((root / "a/b/c").string());
    ASSERT_TRUE(made) << made.error().display_text();
    EXPECT_EQ(*made, (std::vector<core::FileIdentity>{identity_of(root / "a/b/c"), identity_of(root / "a/b"),
                                                      identity_of(root / "a")}));
    const auto again = make_folder_tree((root / "a/b/c/").string());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->empty());
    const auto beside = make_folder_tree((root / "a/d").string());
    ASSERT_TRUE(beside);
    EXPECT_EQ(*beside, std::vector<core::FileIdentity>{identity_of(root / "a/d")});
    // A link to a folder is an existing path, not a folder this call made.
    fs::create_directory_symlink(root / "a", root / "link");
    const auto through_link = make_folder_tree((root / "link").string());
    ASSERT_TRUE(through_link);
    EXPECT_TRUE(through_link->empty());
}

} // namespace
} // namespace vorna::platform
