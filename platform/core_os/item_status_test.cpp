#include "platform/core_os/item_status.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

TEST(FollowedItemStatus, FollowsLinksAndFindsNothingPastADanglingOne) {
    vorna::testing::TempFolder temp;
    const std::filesystem::path file = temp.write_file("file", "abc");
    ::chmod(file.c_str(), 04640);
    const std::filesystem::path folder = temp.make_folder("folder");
    std::filesystem::create_symlink(file, temp.path() / "to file");
    std::filesystem::create_directory_symlink(folder, temp.path() / "to folder");
    std::filesystem::create_symlink(temp.path() / "gone", temp.path() / "dangling");

    const std::optional<ItemStatus> linked = followed_item_status((temp.path() / "to file").string());
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->kind, core::FsItemKind::File);
    EXPECT_EQ(linked->permission_bits, 04640U);
    EXPECT_EQ(linked->size, 3U);
    EXPECT_GT(linked->modified_seconds, 0);
    EXPECT_EQ(followed_item_status((temp.path() / "to folder").string())->kind, core::FsItemKind::Folder);
    EXPECT_FALSE(followed_item_status((temp.path() / "dangling").string()));
    EXPECT_FALSE(followed_item_status((temp.path() / "file/inside").string()));
}

} // namespace
} // namespace vorna::platform
