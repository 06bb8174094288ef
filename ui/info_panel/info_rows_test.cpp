// The Info panel's rows as data: which rows an item gets where, and their
// values; and the permission rows of real files.
#include "ui/info_panel/info_rows.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

namespace text = core::text;

std::vector<core::TextId> labels(const std::vector<PropertyRow>& rows) {
    std::vector<core::TextId> out;
    for (const PropertyRow& row : rows)
        out.push_back(row.label);
    return out;
}

core::Entry file(std::string path) {
    core::Entry entry = core::Entry::make(path, true);
    entry.size = 1234;
    entry.modified = 1.7e9;
    entry.set_added(1.7e9 + 60);
    entry.set_description("a note");
    return entry;
}

TEST(InfoRows, WhereAndExtensionFollowTheName) {
    const std::pair<std::string_view, std::string_view> wheres[] = {
        {"/etc/hosts", "etc"},
        {"/hosts", "/"},
        {"/", ""},
        {"/run/user/1000/gvfs/smb-share:port=4450,server=127.0.0.1,share=share/a.txt", "share on 127.0.0.1"},
        {"/run/user/1000/gvfs/smb-share:port=4450,server=127.0.0.1,share=share/docs/a.txt", "docs"}};
    for (const auto& [path, where] : wheres)
        EXPECT_EQ(info_where(core::UiLanguage::English, path), where) << path;
    const std::pair<std::string_view, std::optional<std::string>> extensions[] = {
        {".bashrc", std::nullopt}, {"readme.", std::nullopt}, {"a.tar.gz", ".gz"}, {"noext", std::nullopt}};
    for (const auto& [name, extension] : extensions)
        EXPECT_EQ(info_extension(name), extension) << name;
}

TEST(InfoRows, ThePlaceDecidesWhichRowsAnItemGets) {
    const core::Entry item = file("/home/u/report.txt");
    core::Entry folder = core::Entry::make("/home/u/box", false);
    folder.modified = 1.7e9;
    const struct {
        const char* place;
        InfoRowContext context;
        const core::Entry* entry;
        std::vector<core::TextId> main;
        std::vector<core::TextId> more;
    } cases[] = {
        {"folder, file",
         {.language = core::UiLanguage::English, .in_folder = true},
         &item,
         {text::info_kind, text::info_size, text::info_modified, text::info_date_added, text::info_where},
         {text::info_name, text::info_extension, text::info_description, text::info_path}},
        {"folder, folder",
         {.language = core::UiLanguage::English, .in_folder = true, .folder_size = "Calculating"},
         &folder,
         {text::info_kind, text::info_modified, text::info_where, text::info_folder_size},
         {text::info_path}},
        {"recent, folder",
         {.language = core::UiLanguage::English},
         &folder,
         {text::info_kind, text::info_modified, text::info_where},
         {text::info_path}},
        {"trash, file",
         {.language = core::UiLanguage::English, .in_trash = true},
         &item,
         {text::info_kind, text::info_size, text::info_modified, text::info_date_deleted, text::info_original_location},
         {text::info_name, text::info_extension, text::info_path}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(labels(info_main_rows(c.context, *c.entry)), c.main);
        EXPECT_EQ(labels(info_more_rows(c.context, *c.entry)), c.more);
    }
    // In the Trash the description is where the item came from.
    const std::vector<PropertyRow> trashed = info_main_rows({.in_trash = true}, item);
    EXPECT_EQ(trashed.back(), (PropertyRow{text::info_original_location, "a note"}));
}

TEST(InfoRows, ValuesUseTheLanguageTheOverrideAndTheColourNames) {
    core::Entry entry = file("/home/u/a.tar.gz");
    entry.size.reset();
    entry.set_display_name(std::string("Shown Name"));
    const InfoRowContext context{.language = core::UiLanguage::English, .in_folder = true, .tags = {"red", "project"}};
    EXPECT_EQ(info_subtitle(core::UiLanguage::English, entry).find(" · "), std::string::npos)
        << "no size: no separator";
    const std::vector<PropertyRow> main = info_main_rows(context, entry);
    EXPECT_EQ(main.back(), (PropertyRow{text::info_tags, "Red, project"}));
    EXPECT_EQ(labels(main).size(), 5u) << "no Size row without a size";
    const std::vector<PropertyRow> more = info_more_rows(context, entry);
    EXPECT_EQ(more.at(0), (PropertyRow{text::info_name, "Shown Name"}));
    EXPECT_EQ(more.at(1), (PropertyRow{text::info_extension, ".gz"})) << "from the name, not the override";
    entry.size = 2048;
    EXPECT_NE(info_subtitle(core::UiLanguage::English, entry).find(" · 2"), std::string::npos)
        << info_subtitle(core::UiLanguage::English, entry);
}

TEST(PermissionRows, PlainFilesAndFoldersOnly) {
    vorna::testing::TempFolder temp;
    const std::filesystem::path plain = temp.write_file("plain.txt", "x");
    ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
    std::filesystem::create_symlink(plain, temp / "link");
    const std::optional<PermissionRows> rows = permission_rows_of(plain.string());
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->mode, 0640u);
    EXPECT_TRUE(rows->editable) << "the user owns what it made";
    EXPECT_TRUE(permission_rows_of(temp.path().string())) << "a folder";
    EXPECT_FALSE(permission_rows_of((temp / "link").string())) << "a link gets no section";
    EXPECT_FALSE(permission_rows_of((temp / "missing").string()));
    if (::geteuid() != 0) {
        EXPECT_FALSE(permission_rows_of("/")->editable) << "root's folder: only its owner may change it";
    } else {
        const std::filesystem::path theirs = temp.make_folder("theirs");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_TRUE(permission_rows_of(theirs.string())->editable) << "the superuser may change anyone's";
    }
}

} // namespace
} // namespace vorna::ui
