#include "core/stores/folder_colors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "core/json/json_form.h"
#include "core/naming/unicode.h"
#include "core/path/path.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
using FolderColorsFile = vorna::testing::TempFolderTest;

TEST(FolderColor, OnlyTheSevenLowerCaseNamesParse) {
    EXPECT_EQ(parse_folder_color("gray"), FolderColor::gray);
    EXPECT_EQ(parse_folder_color("red"), FolderColor::red);
    for (const char* bad : {"Red", " red", "grey", ""}) EXPECT_FALSE(parse_folder_color(bad)) << bad;
    EXPECT_EQ(folder_color_name(FolderColor::purple), "purple");
}

TEST(FolderColors, LabelsAreKeptByPathKeyAndClearedOnRequest) {
    FolderColors colors;
    colors.remove_label("C:\\Work", true);
    EXPECT_EQ(colors.color_of("c:/work"), std::nullopt);
    colors.set_label("C:\\Work", FolderColor::blue);
    EXPECT_EQ(colors.color_of("c:\\work\\"), FolderColor::blue);
    EXPECT_TRUE(colors.cleared.empty());
    colors.set_color("c:\\work", std::nullopt);
    EXPECT_EQ(colors.color_of("C:\\Work"), std::nullopt);
    EXPECT_TRUE(colors.cleared.empty());
}

TEST(FolderColors, LabelsFollowMovedFoldersAndTheirInsidesAndCopiesGetTheirOwn) {
    FolderColors colors;
    colors.set_label("/w/box", FolderColor::red);
    colors.set_label("/w/box/inner", FolderColor::blue);
    colors.set_label("/w/boxes", FolderColor::green);
    colors.remove_label("/w/kept", true);
    const std::vector<PathMove> moves{{"/w/box", "/w/kept"}};
    const std::vector<PathMove> copies{{"/w/kept/inner", "/z/copy"}};
    EXPECT_TRUE(colors.carry_labels(moves, copies));
    EXPECT_EQ(colors.color_of("/w/kept"), FolderColor::red) << "the cleared mark of the new place goes";
    EXPECT_EQ(colors.color_of("/w/kept/inner"), FolderColor::blue);
    EXPECT_EQ(colors.color_of("/z/copy"), FolderColor::blue);
    EXPECT_EQ(colors.color_of("/w/box"), std::nullopt);
    EXPECT_EQ(colors.color_of("/w/box/inner"), std::nullopt);
    EXPECT_EQ(colors.color_of("/w/boxes"), FolderColor::green) << "a name that only begins the same stays";
    EXPECT_FALSE(colors.carry_labels(std::vector<PathMove>{{"/none", "/other"}}, {}));
}

// A folder of lower-case letters only, so that lower-casing a key below it
// names a place that can exist.
class LowerCaseFolder : public ::testing::Test {
protected:
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("vorna-colours-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(root); }
    void TearDown() override { vorna::testing::remove_tree_no_follow(root); }
    std::string folder(std::string_view name) const {
        std::filesystem::create_directories(root / name);
        return (root / name).string();
    }
};

TEST_F(LowerCaseFolder, ALowerCasedLabelAppliesWhileNoFolderAnswersToIt) {
    const std::string photos = folder("Photos");
    FolderColors colors;
    colors.set_label(root.string() + "/photos", FolderColor::green);
    EXPECT_EQ(colors.color_of(photos), FolderColor::green);

    // Cleared on the inheriting folder only; setting it again forgets that.
    colors.set_color(photos, std::nullopt);
    EXPECT_EQ(colors.cleared, std::set<std::string>{path_key(photos)});
    EXPECT_EQ(colors.color_of(photos), std::nullopt);
    EXPECT_EQ(colors.colors.at(path_key(root.string() + "/photos")), FolderColor::green);
    colors.set_color(photos, FolderColor::red);
    EXPECT_TRUE(colors.cleared.empty());
    EXPECT_EQ(colors.color_of(photos), FolderColor::red);

    // With a real folder at the lower-cased path, each keeps its own label.
    const std::string music = folder("Music");
    const std::string lower_music = folder("music");
    colors.set_label(lower_music, FolderColor::yellow);
    EXPECT_EQ(colors.color_of(music), std::nullopt);
    EXPECT_EQ(colors.color_of(lower_music), FolderColor::yellow);
    colors.set_color(music, std::nullopt);
    EXPECT_FALSE(colors.cleared.contains(path_key(music)));
}

TEST_F(LowerCaseFolder, TheSharedRecordCachesDiskAnswersUntilALabelChanges) {
    const std::string work = folder("Work");
    const std::string store = (root / "explorer" / "folder-colors.json").string();
    FolderColors stored;
    stored.set_label(root.string() + "/work", FolderColor::purple);
    SharedFolderColors shared(stored, store);
    EXPECT_EQ(shared.color_of(work), FolderColor::purple);
    // The cached answer holds while nothing changes ...
    folder("work");
    EXPECT_EQ(shared.color_of(work), FolderColor::purple);
    // ... and any change drops it; the change is saved.
    ASSERT_TRUE(shared.set_color(root.string() + "/other", FolderColor::gray));
    EXPECT_EQ(shared.color_of(work), std::nullopt);
    EXPECT_EQ(load_folder_colors(store), shared.snapshot());

    SharedFolderColors bare({}, std::filesystem::path("folder-colors.json"));
    ::testing::internal::CaptureStderr();
    const auto saved = bare.set_color("/x", FolderColor::red);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "폴더 색을 저장하지 못함: 저장 폴더가 없음\n");
    ASSERT_FALSE(saved);
    EXPECT_EQ(bare.color_of("/x"), FolderColor::red);
}

TEST_F(FolderColorsFile, WritesInKeyOrderAndReadsBack) {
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

TEST_F(FolderColorsFile, BadFilesLoadEmptyAndAreKeptAside) {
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
