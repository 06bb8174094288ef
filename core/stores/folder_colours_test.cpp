#include "core/stores/folder_colours.h"

#include <gtest/gtest.h>

#include "core/json/json_form.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
using FolderColoursFile = vorna::testing::TempFolderTest;

TEST(FolderColor, OnlyTheSevenLowerCaseNamesParse) {
    EXPECT_EQ(parse_folder_color("gray"), FolderColor::gray);
    EXPECT_EQ(parse_folder_color("red"), FolderColor::red);
    for (const char* bad : {"Red", " red", "grey", ""}) EXPECT_FALSE(parse_folder_color(bad)) << bad;
    EXPECT_EQ(folder_color_name(FolderColor::purple), "purple");
}

TEST(FolderColors, LabelsAreKeptByPathKeyAndClearedOnRequest) {
    FolderColors colors;
    colors.remove_label("C:\\Work", true);
    EXPECT_TRUE(colors.stored_label("c:/work").cleared);
    colors.set_label("C:\\Work", FolderColor::blue);
    EXPECT_EQ(colors.stored_label("c:\\work\\").color, FolderColor::blue);
    EXPECT_TRUE(colors.cleared.empty());
    colors.remove_label("c:\\work", false);
    auto label = colors.stored_label("C:\\Work");
    EXPECT_FALSE(label.color);
    EXPECT_FALSE(label.cleared);
}

TEST_F(FolderColoursFile, WritesInKeyOrderAndReadsBack) {
    FolderColors colors;
    colors.set_label("/z", FolderColor::red);
    colors.set_label("/a", FolderColor::green);
    colors.remove_label("/m", true);
    auto path = temp / "explorer" / "folder-colors.json";
    ASSERT_TRUE(write_folder_colors(path, colors));
    EXPECT_EQ(read_file(path), R"({
  "colors": {
    "\\a": "green",
    "\\z": "red"
  },
  "cleared": [
    "\\m"
  ]
})");
    EXPECT_EQ(load_folder_colors(path), colors);
}

TEST_F(FolderColoursFile, BadFilesLoadEmptyAndAreKeptAside) {
    auto sets = json::from_json_slice<FolderColors>(R"({"cleared": ["/b", "/a", "/b"], "colors": {"/x": "red", "/x": "blue"}})");
    ASSERT_TRUE(sets);
    EXPECT_EQ(sets->cleared, (std::set<std::string>{"/a", "/b"}));
    EXPECT_EQ(sets->colors.at("/x"), FolderColor::blue);

    auto bad = json::from_json_slice<FolderColors>(R"({"colors": {"/x": "Red"}})");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text().starts_with(
        "unknown variant `Red`, expected one of `gray`, `green`, `purple`, `blue`, `yellow`, `orange`, `red`"))
        << bad.error().text();

    auto path = temp.write_file("folder-colors.json", R"({"colors": {"/x": "Red"}})");
    EXPECT_EQ(load_folder_colors(path), FolderColors{});
    EXPECT_EQ(load_folder_colors(temp / "missing.json"), FolderColors{});
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(write_folder_colors(path, FolderColors{}));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(temp / ".folder-colors.json.unreadable"), R"({"colors": {"/x": "Red"}})");
}

} // namespace
} // namespace vorna::core
