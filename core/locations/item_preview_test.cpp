// Previews of real items in a temporary folder.
#include "core/locations/item_preview.h"

#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

class ItemPreviewTest : public vorna::testing::TempFolderTest {};

TEST_F(ItemPreviewTest, AFolderKeepsTwoHundredNamesInLowerCaseOrder) {
    for (const std::size_t count : {std::size_t{200}, std::size_t{201}}) {
        const std::string folder = fmt::format("many{}", count);
        for (std::size_t i = 0; i < count; ++i) temp.write_file(fmt::format("{}/n{:03}", folder, i), "");
        const ItemPreview preview = item_preview((temp / folder).string());
        const auto* listed = std::get_if<ItemPreview::Folder>(&preview.value);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->names.size(), 200U);
        EXPECT_EQ(listed->truncated, count == 201) << count;
        EXPECT_EQ(listed->names.back(), "n199");
    }
    temp.write_file("abc/B", "");
    temp.write_file("abc/a", "");
    temp.make_folder("abc/C");
    temp.write_file("abc/d\xff", "");
    const ItemPreview sorted = item_preview((temp / "abc").string() + "/");
    EXPECT_EQ(sorted, (ItemPreview{ItemPreview::Folder{false, Strings{"a", "B", "C", "d\xef\xbf\xbd"}}}));
}

TEST_F(ItemPreviewTest, TextFilesGiveTheirFirstBlock) {
    const std::string big(200 * 1024, 'x');
    const ItemPreview notes = item_preview(temp.write_file("notes.txt", big).string());
    EXPECT_EQ(notes, (ItemPreview{ItemPreview::Text{true, big.substr(0, 131072)}}));
    const ItemPreview readme = item_preview(temp.write_file("README.MD", "0123456789").string());
    EXPECT_EQ(readme, (ItemPreview{ItemPreview::Text{false, "0123456789"}}));
    const ItemPreview broken = item_preview(temp.write_file("bad.json", "a\xff" "b").string());
    EXPECT_EQ(broken, (ItemPreview{ItemPreview::Text{false, "a\xef\xbf\xbd" "b"}}));
}

TEST_F(ItemPreviewTest, OtherItemsGiveTheirKindLinkOrError) {
    temp.make_folder("dir");
    std::filesystem::create_directory_symlink(temp / "dir", temp / "dir-link");
    ASSERT_EQ(mkfifo((temp / "pipe.txt").c_str(), 0600), 0);
    const struct {
        std::string path;
        ItemPreview expected;
    } cases[] = {
        {temp.write_file(".bashrc", "x").string(), {ItemPreview::Unknown{}}},
        {temp.write_file("file.", "x").string(), {ItemPreview::Unknown{}}},
        {temp.write_file("photo.JPG", "x").string(), {ItemPreview::Kind{PreviewKind::Picture}}},
        {temp.write_file("paper.pdf", "x").string(), {ItemPreview::Kind{PreviewKind::Pdf}}},
        {(temp / "dir-link").string(), {ItemPreview::SymbolicLink{}}},
        {(temp / "pipe.txt").string(), {ItemPreview::Unknown{}}},
        {(temp / "missing").string(), {ItemPreview::Error{base::OsError::os(ENOENT)}}},
    };
    for (const auto& c : cases) EXPECT_EQ(item_preview(c.path), c.expected) << c.path;
}

TEST(TextPreviewExtension, OnlyTheListedExtensionsInAnyCase) {
    const std::pair<std::string_view, bool> cases[] = {
        {"a.md", true},   {"b.YAML", true}, {"c.Json", true}, {"d.ts", true}, {"e.htm", false},
        {".txt", false},  {"file.", false}, {"txt", false},   {"x.txt.gz", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(is_text_preview_extension(name), expected) << name;
}

} // namespace
} // namespace vorna::core
