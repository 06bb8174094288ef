#include "core/stores/unreadable_backup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/stores/shelf.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
using UnreadableBackup = vorna::testing::TempFolderTest;

TEST_F(UnreadableBackup, AWriteOverAnUnreadableFileKeepsItBesideUnderATakenFreeName) {
    auto store = temp.write_file("shelf.json", "{\"files\": [\"/keep/me\"");
    temp.write_file(".shelf.json.unreadable", "an older backup");

    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_store_keeping_unreadable(store, Shelf{{"/new"}}));
    auto said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(read_file(temp / ".shelf.json.unreadable"), "an older backup");
    EXPECT_EQ(read_file(temp / ".shelf.json.unreadable.2"), "{\"files\": [\"/keep/me\"");
    EXPECT_EQ(read_file(store), "{\n  \"files\": [\n    \"/new\"\n  ]\n}");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(".shelf.json.unreadable.2"), std::string::npos) << said;

    // The file now reads: the next write replaces it without another backup.
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_store_keeping_unreadable(store, Shelf{{"/newer"}}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(temp / ".shelf.json.unreadable.3"));
}

TEST_F(UnreadableBackup, MissingAndReadableFilesAreLeftAlone) {
    auto store = temp / "shelf.json";
    ASSERT_TRUE(set_aside_if_unreadable<Shelf>(store));
    temp.write_file("shelf.json", "{}");
    ASSERT_TRUE(set_aside_if_unreadable<Shelf>(store));
    EXPECT_EQ(read_file(store), "{}");
    EXPECT_FALSE(std::filesystem::exists(temp / ".shelf.json.unreadable"));
}

TEST_F(UnreadableBackup, MovingAsideTakesTheWholeItemAndNeedsOneThere) {
    auto store = temp.make_folder("shelf.json");
    temp.write_file("shelf.json/inside", "x");
    auto moved = move_unreadable_aside(store);
    ASSERT_TRUE(moved);
    EXPECT_EQ(read_file(*moved / "inside"), "x");

    EXPECT_FALSE(move_unreadable_aside(temp / "absent.json"));
}

} // namespace
} // namespace vorna::core
