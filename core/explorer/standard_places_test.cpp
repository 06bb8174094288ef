#include "core/explorer/standard_places.h"

#include "core/text/ui_text.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace vorna::core {
namespace {

using enum UiLanguage;

TEST(StandardFolderTitle, MatchesNamesExactly) {
    EXPECT_EQ(standard_folder_title(French, "Desktop"), "Bureau");
    EXPECT_EQ(standard_folder_title(Korean, "Applications"), "응용 프로그램");
    EXPECT_EQ(standard_folder_title(English, "desktop"), std::nullopt);
    EXPECT_EQ(standard_folder_title(English, "Photos"), std::nullopt);
}

TEST(StandardFolderKoName, OnlyHomeAndItsDirectChildren) {
    const struct {
        std::string_view path;
        std::optional<std::string_view> home;
        std::optional<std::string_view> expected;
    } cases[] = {
        {"/home/mina", "/home/mina", "홈"},
        {"/home/mina/", "/home/mina", "홈"},
        {"/home/mina/Desktop", "/home/mina", "데스크탑"},
        {"/home/mina/Pictures/", "/home/mina/", "사진"},
        {"/home/mina/work/Documents", "/home/mina", std::nullopt}, // two levels down
        {"/home/mina/desktop", "/home/mina", std::nullopt},
        {"/home/mina/Desktop", std::nullopt, std::nullopt},
        {"/home/mina", std::nullopt, std::nullopt},
        {"C:\\Users\\Mina\\Music", "c:/users/mina", "음악"}, // drive-letter keys ignore case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(standard_folder_ko_name(c.path, c.home), c.expected) << c.path;
    }
}

TEST(DisplayTitle, LocalizesStandardFoldersOfHomeOnly) {
    const auto entry = [](std::string path, bool is_file, std::optional<std::string> display_name = {}) {
        Entry e = Entry::make(path, is_file);
        e.set_display_name(std::move(display_name));
        return e;
    };
    const std::optional<std::string_view> home = "/home/mina";
    const struct {
        Entry entry;
        std::optional<std::string_view> home;
        std::string_view expected;
    } cases[] = {
        {entry("/home/mina", false), home, "Home"},
        {entry("/home/mina/Desktop", false, "Schreibtisch"), home, "Desktop"},
        {entry("/home/mina/Pictures/", false), home, "Pictures"},
        {entry("/home/mina/work/Documents", false), home, "Documents"}, // not directly in home
        {entry("/home/mina/Desktop", false), std::nullopt, "Desktop"},
        {entry("/home/mina/Music", true), home, "Music"},                  // a file is never a place
        {entry("/home/mina/report.pdf", true, "Report"), home, "Report"},
        {entry("/home/mina/Projects", false, "My Projects"), home, "My Projects"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_title(English, c.entry, c.home), c.expected) << c.entry.path;
    }
    EXPECT_EQ(display_title(Korean, entry("/home/mina/Downloads", false), home), "다운로드");
}

TEST(LocalizedPlaceLabel, FollowsTheLanguageOnlyForKoreanStandardTitles) {
    EXPECT_EQ(localized_place_label(English, "다운로드", "/home/mina/Downloads/"), ui_text(English, 60));
    EXPECT_EQ(localized_place_label(German, "문서", "C:\\Users\\Mina\\Documents"), ui_text(German, 59));
    EXPECT_EQ(localized_place_label(English, "My Downloads", "/home/mina/Downloads"), "My Downloads");
    EXPECT_EQ(localized_place_label(English, "문서", "/home/mina/Downloads"), "문서");
    EXPECT_EQ(localized_place_label(English, "홈", "/home/mina"), "홈");
}

using HomeFolderItems = vorna::testing::TempFolderTest;

TEST_F(HomeFolderItems, ListOnlyRealFolders) {
    const std::string home = temp.path().string();
    temp.make_folder("Desktop");
    temp.write_file("Documents", "a file, not a folder");
    temp.make_folder("elsewhere");
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / "Downloads");
    const FolderCheck is_folder = [](std::string_view path) {
        std::error_code error;
        return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory;
    };
    const std::vector<SidebarItem> expected = {
        {"홈", home, "home"},
        {"데스크탑", home + "/Desktop", "desktop"},
    };
    EXPECT_EQ(home_folder_items(is_folder, home), expected);

    std::filesystem::remove(temp / "Documents");
    temp.make_folder("Documents");
    ASSERT_EQ(home_folder_items(is_folder, home).size(), 3u);
    EXPECT_EQ(home_folder_items(is_folder, home)[2], (SidebarItem{"문서", home + "/Documents", "documents"}));
}

TEST(DriveItems, TitlesByLastComponent) {
    const std::vector<std::string> mounts = {"/", "/media/mina/USB", "/media/mina/USB/", "C:\\", "D:"};
    const std::vector<SidebarItem> expected = {
        {"컴퓨터", "/", "drive"},
        {"USB", "/media/mina/USB", "drive"},
        {"USB", "/media/mina/USB/", "drive"},
        {"C:\\", "C:\\", "drive"},
        {"D:\\", "D:", "drive"},
    };
    EXPECT_EQ(drive_items(mounts), expected);
}

TEST(ApplicationsItem, ExistsOnlyWithTheFolder) {
    std::string asked;
    const auto item = applications_item([&](std::string_view path) {
        asked = path;
        return true;
    });
    EXPECT_EQ(asked, "/Applications");
    EXPECT_EQ(item, (SidebarItem{"응용 프로그램", "/Applications", "apps"}));
    EXPECT_EQ(applications_item([](std::string_view) { return false; }), std::nullopt);
}

TEST(FavoriteItems, StandardFoldersOfTheHomeGetTheirKindsOthersAreFolders) {
    const std::vector<std::string> paths = {"/home/mina/", "/home/mina/Documents", "/srv/Documents", "/home/mina/Music",
                                            "/"};
    const std::vector<SidebarItem> expected = {
        {"홈", "/home/mina/", "home"},
        {"문서", "/home/mina/Documents", "documents"},
        {"Documents", "/srv/Documents", "folder"},
        {"Music", "/home/mina/Music", "folder"},
        {"/", "/", "folder"},
    };
    EXPECT_EQ(favorite_items(paths, "/home/mina"), expected);
    EXPECT_EQ(favorite_items(paths, std::nullopt)[0], (SidebarItem{"mina", "/home/mina/", "folder"}));
}

} // namespace
} // namespace vorna::core
