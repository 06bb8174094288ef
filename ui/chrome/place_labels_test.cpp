#include "ui/chrome/place_labels.h"

#include <gtest/gtest.h>

#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::ui {
namespace {

using core::Location;
using core::UiLanguage;

Location folder(std::string path) { return Location{Location::Folder{std::move(path)}}; }

TEST(PlaceLabels, FolderDisplayNamesFollowTheHomeFolderAndItsStandardFolders) {
    struct Case {
        const char* path;
        std::optional<std::string_view> home;
        std::string expected;
    };
    const Case cases[] = {
        {"/", "/home/u", "/"},
        {"/home/u/", "/home/u", "Home"},
        {"/home/u", "/home/u//", "Home"},
        {"/home/u/Music", "/home/u", "Music"},
        {"/home/u/music", "/home/u", "music"},
        {"/home/u/Projects/Music", "/home/u", "Music"},
        {"/home/u", std::nullopt, "u"},
        {"/home/u/Desktop", std::nullopt, "Desktop"},
        // A share of the desktop's FUSE bridge by the name people know it by; its folders by their names.
        {"/run/user/1000/gvfs/dav:host=127.0.0.1,port=8088,ssl=false,prefix=%2Fdav", "/home/u", "dav on 127.0.0.1"},
        {"/run/user/1000/gvfs/smb-share:port=4450,server=127.0.0.1,share=share/", "/home/u", "share on 127.0.0.1"},
        {"/run/user/1000/gvfs/smb-share:port=4450,server=127.0.0.1,share=share/docs", "/home/u", "docs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folder_display_name(UiLanguage::English, c.path, c.home), c.expected) << c.path;
    }
    EXPECT_EQ(folder_display_name(UiLanguage::Korean, "/home/u/Music", "/home/u"), core::ui_text(UiLanguage::Korean, core::text::music_folder));
    EXPECT_EQ(location_title(UiLanguage::English, Location{Location::Tag{"Trash"}}, "/home/u"), "Trash");
    EXPECT_EQ(location_title(UiLanguage::English, Location{Location::Recent{}}, "/home/u"), "Recents");
}

TEST(PlaceLabels, SearchPlaceholderSwitchesToTheShortFormPastThirtySixCharacters) {
    // "Search {place}, e.g. last week PDF" is 27 characters besides the place: a
    // name of 9 characters makes 36, one of 10 makes 37. Hangul counts per character.
    const std::string nine = "가나다라마바사아자"; // 9 characters, 27 bytes
    EXPECT_EQ(search_field_placeholder(UiLanguage::English, folder("/p/" + nine), std::nullopt, false),
              "Search " + nine + ", e.g. last week PDF");
    EXPECT_EQ(search_field_placeholder(UiLanguage::English, folder("/p/" + nine + "x"), std::nullopt, false),
              "Search " + nine + "x");
    EXPECT_EQ(search_field_placeholder(UiLanguage::English, folder("/p"), std::nullopt, true), "Search file contents");
    for (bool content : {false, true}) {
        EXPECT_EQ(search_field_placeholder(UiLanguage::English, Location{Location::Trash{}}, std::nullopt, content),
                  "Search this list");
    }
}

TEST(PlaceLabels, PathsEqualTrimmedIgnoresEveryTrailingSeparator) {
    EXPECT_TRUE(paths_equal_trimmed("/", "//"));
    EXPECT_TRUE(paths_equal_trimmed("/", ""));
    EXPECT_TRUE(paths_equal_trimmed("/a/b\\/", "/a/b"));
    EXPECT_FALSE(paths_equal_trimmed("/a/b", "/a/B"));
    EXPECT_FALSE(paths_equal_trimmed("/a//b", "/a/b"));
}

TEST(PlaceLabels, TablesAreIndexedByTheirValues) {
    for (std::size_t i = 0; i < view_mode_table().size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(view_mode_table()[i].mode), i);
    }
    EXPECT_EQ(view_mode_table()[0].name, "details");
    EXPECT_EQ(core::ui_text(UiLanguage::English, view_mode_table()[0].short_label), "List");
    EXPECT_EQ(core::ui_text(UiLanguage::English, view_mode_table()[1].short_label), "Simple List");
    for (const SortKeyInfo& info : sort_key_table()) {
        EXPECT_EQ(parse_column_key(info.key).value_or(core::ListColumn::name), info.column) << info.key;
    }
    EXPECT_EQ(core::ui_text(UiLanguage::English, column_label(core::ListColumn::tags)), "Tags");
}

TEST(PlaceLabels, MenuIdsMapToActionsExactly) {
    using C = core::ContextCommand;
    struct Case {
        std::string_view id;
        std::optional<C> command;
    };
    const Case cases[] = {
        {"sort:size", C::sort_by(core::ListColumn::size)},
        {"sort:created", C::sort_by(core::ListColumn::created)},
        {"view:shared", C(C::ToggleSharedView)},
        {"view:grouped", C::set_view_mode(core::ViewMode::grouped)},
        {"view:gallery", C::set_view_mode(core::ViewMode::gallery)},
        {"column:lastUsed", C::toggle_column(core::ListColumn::lastUsed)},
        {"column:tags", C::toggle_column(core::ListColumn::tags)},
        {"go:/a b", std::nullopt}, // the address bar's ancestors navigate
        {"go", std::nullopt},
        {"view:", std::nullopt},
        {"view:Details", std::nullopt},
        {"sort:Name", std::nullopt},
        {"sort:tags", std::nullopt},
        {"column:name", std::nullopt},
        {"column:", std::nullopt},
        {"kind:pdf", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(command_menu_action(c.id), c.command) << c.id;
}

TEST(PlaceLabels, FavoriteItemsTakeTheBuiltInItemOrTheFolderName) {
    const std::vector<FavoriteItem> built_in = {{"홈", "/home/u", "home"}, {"문서", "/home/u/Documents", "documents"}};
    const std::vector<std::string> favorites = {"/home/u/", "/data/Work", "/data/Work", "/"};
    const std::vector<FavoriteItem> expected = {
        {"홈", "/home/u", "home"}, {"Work", "/data/Work", "folder"}, {"Work", "/data/Work", "folder"}, {"", "/", "folder"}};
    EXPECT_EQ(build_favorite_items(favorites, built_in), expected);
}

} // namespace
} // namespace vorna::ui
