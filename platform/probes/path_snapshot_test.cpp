#include "platform/probes/path_snapshot.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

TEST(ScriptPathSnapshots, TellWhatADragCouldHaveChanged) {
    vorna::testing::TempFolder temp;
    const fs::path file = temp.write_file("f.txt", "abc");
    const fs::path folder = temp.make_folder("folder");
    const fs::path child = temp.write_file("folder/child.txt", "one");
    fs::create_symlink(file, temp / "link");
    fs::create_symlink(temp / "gone", temp / "dangling");

    EXPECT_FALSE(snapshot_path((temp / "dangling").string()).present);
    EXPECT_EQ(snapshot_path((temp / "missing").string()), PathSnapshot{});
    const PathSnapshot linked = snapshot_path((temp / "link").string());
    EXPECT_EQ(linked.content, "abc");
    EXPECT_EQ(linked, snapshot_path(file.string()));
    const PathSnapshot folder_before = snapshot_path(folder.string());
    EXPECT_TRUE(folder_before.is_folder);
    EXPECT_EQ(folder_before.content, std::nullopt);

    std::ofstream(child, std::ios::binary) << "two";
    EXPECT_EQ(snapshot_path(folder.string()), folder_before) << "a child's content is not the folder's";
    std::ofstream(file, std::ios::binary | std::ios::app) << "d";
    EXPECT_NE(snapshot_path(file.string()), linked);
}

} // namespace
} // namespace vorna::platform
