#include "core/entry/path_items.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using PathItemsTest = vorna::testing::TempFolderTest;

TEST_F(PathItemsTest, StatPathsReadsEachItemOnceFollowingLinks) {
    temp.write_file("a.txt", "12345");
    temp.make_folder("dir");
    fs::create_directory_symlink(temp / "dir", temp / "to-dir");
    fs::create_symlink(temp / "a.txt", temp / "to-a");
    const std::string a = (temp / "a.txt").string();
    const std::string missing = (temp / "missing").string();
    const std::string dir = (temp / "dir").string();
    const std::string to_dir = (temp / "to-dir").string();
    const std::string to_a = (temp / "to-a").string();

    const std::vector<std::string> paths = {a, a, missing, dir, to_dir, to_a, missing};
    const StattedPaths statted = stat_paths(paths);
    EXPECT_EQ(statted.items, (std::vector<PathItem>{
                                 {a, "a.txt", 5, false},
                                 {dir, "dir", 0, true},
                                 {to_dir, "to-dir", 0, true},
                                 {to_a, "to-a", 5, false},
                             }));
    const PathFailure gone{missing, LocalizedMessage(474)};
    EXPECT_EQ(statted.failures, (std::vector<PathFailure>{gone, gone}));
    EXPECT_EQ(item_paths(statted.items), (std::vector<std::string>{a, dir, to_dir, to_a}));
}

TEST_F(PathItemsTest, ItemsThatExistButCannotBeReadGiveTheOtherText) {
    temp.write_file("plain", "");
    const std::vector<std::string> paths = {(temp / "plain/below").string(), std::string("a\0b", 3)};
    const StattedPaths statted = stat_paths(paths);
    ASSERT_EQ(statted.failures.size(), 2u);
    for (const PathFailure& failure : statted.failures) {
        EXPECT_EQ(failure.message, LocalizedMessage(475));
        EXPECT_EQ(failure.message.render(UiLanguage::English), "The item could not be read.");
    }
}

TEST(ArchiveBaseName, OneItemGivesItsNameOtherwiseTheArchiveWord) {
    const PathItem one{"/a/photos", "photos", 0, true};
    const PathItem unnamed{"/", "", 0, true};
    EXPECT_EQ(archive_base_name(std::vector{one}, UiLanguage::German), "photos");
    EXPECT_EQ(archive_base_name(std::vector{unnamed}, UiLanguage::English), "");
    EXPECT_EQ(archive_base_name({}, UiLanguage::Korean), "압축 파일");
    EXPECT_EQ(archive_base_name(std::vector{one, unnamed}, UiLanguage::Spanish), "Archivo comprimido");
    EXPECT_EQ(archive_base_name(std::vector{one, one}, UiLanguage::Japanese), "書庫");
}

}  // namespace
}  // namespace vorna::core
