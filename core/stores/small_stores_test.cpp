// Favourites, shelf, sidebar, recents, permissions and kept paths: each loads
// its fallback from a missing or unreadable file, sets an unreadable file
// aside before replacing it, and reads back what it wrote.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/stores/favorites.h"
#include "core/stores/kept_paths.h"
#include "core/stores/permissions.h"
#include "core/stores/recents.h"
#include "core/stores/shelf.h"
#include "core/stores/sidebar.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
using Strings = std::vector<std::string>;

class SmallStores : public vorna::testing::TempFolderTest {
protected:
    // Writes an unreadable store, runs the write, and checks the old text was
    // kept beside it.
    template <class Write> void expect_backup_on_write(const std::string& name, Write&& write) {
        const std::string broken = "{\"broken\": ";
        auto path = temp.write_file(name, broken);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(write(path)) << name;
        EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(read_file(temp / ("." + name + ".unreadable")), broken) << name;
        EXPECT_NE(read_file(path), broken);
    }
};

TEST_F(SmallStores, MissingOrUnreadableFilesGiveTheFallbacks) {
    const Strings fallback{"/home/u", "/home/u/", "/tmp"};
    for (const char* content : {static_cast<const char*>(nullptr), "", "[]", "{\"folders\": 5}", "{} {}"}) {
        if (content) temp.write_file("any.json", content);
        auto path = temp / "any.json";
        EXPECT_EQ(load_favorites(path, fallback), (Strings{"/home/u", "/tmp"}));
        EXPECT_TRUE(load_shelf(path).empty());
        EXPECT_EQ(load_sidebar_settings(path), SidebarSettings{});
        EXPECT_EQ(load_recents(path), Recents{});
        EXPECT_TRUE(load_kept_paths(path).empty());
    }
    EXPECT_EQ(load_permissions(temp.path()), Permissions{});
    temp.write_file("permissions.json", "{\"full_disk_access_asked\": 1}");
    EXPECT_EQ(load_permissions(temp.path()), Permissions{});
}

TEST_F(SmallStores, WritesReadBackAndKeepTheirLayout) {
    auto explorer = temp / "explorer";
    ASSERT_TRUE(write_favorites(explorer / "favorites.json", Favorites{{"/a", "/b"}}));
    EXPECT_EQ(load_favorites(explorer / "favorites.json", {}), (Strings{"/a", "/b"}));

    ASSERT_TRUE(write_shelf(explorer / "shelf.json", Shelf{{"/f.txt"}}));
    EXPECT_EQ(load_shelf(explorer / "shelf.json"), Strings{"/f.txt"});

    ASSERT_TRUE(write_sidebar_settings(explorer / "sidebar.json", SidebarSettings{.width = 224.0F, .collapsed = "a,b"}));
    EXPECT_EQ(read_file(explorer / "sidebar.json"), "{\n  \"width\": 224.0,\n  \"collapsed\": \"a,b\"\n}");
    ASSERT_TRUE(write_sidebar_settings(explorer / "sidebar.json", SidebarSettings{.width = 0.1F}));
    EXPECT_EQ(load_sidebar_settings(explorer / "sidebar.json").width, 0.1F);

    Recents recents;
    recents.items = {{"/x", 1700000000.25}};
    recents.limit = 5;
    ASSERT_TRUE(save_recents(explorer / "recents.json", recents));
    EXPECT_EQ(read_file(explorer / "recents.json"),
              "{\n  \"items\": [\n    {\n      \"path\": \"/x\",\n      \"time\": 1700000000.25\n    }\n  ],\n"
              "  \"limit\": 5\n}");
    EXPECT_EQ(load_recents(explorer / "recents.json"), recents);

    ASSERT_TRUE(write_kept_paths(explorer / "cleanup-kept.json", Kept{{"/c"}}));
    EXPECT_EQ(load_kept_paths(explorer / "cleanup-kept.json"), Strings{"/c"});

    ASSERT_TRUE(write_permissions(temp.path(), Permissions{}));
    EXPECT_EQ(read_file(temp / "permissions.json"),
              "{\n  \"full_disk_access_asked\": false,\n  \"index_completion_notification\": null\n}");
}

TEST_F(SmallStores, UnreadableFilesAreSetAsideBeforeTheyAreReplaced) {
    expect_backup_on_write("favorites.json", [](const auto& p) { return write_favorites(p, Favorites{{"/a"}}); });
    expect_backup_on_write("shelf.json", [](const auto& p) { return write_shelf(p, Shelf{}); });
    expect_backup_on_write("sidebar.json", [](const auto& p) { return write_sidebar_settings(p, SidebarSettings{}); });
    expect_backup_on_write("recents.json", [](const auto& p) { return record_recent_visit(p, "/new", 1.0); });
    expect_backup_on_write("cleanup-kept.json", [](const auto& p) { return write_kept_paths(p, Kept{}); });
    expect_backup_on_write("permissions.json",
                           [](const auto& p) { return record_access_answer(p.parent_path()); });
    EXPECT_EQ(load_recents(temp / "recents.json").items, (std::vector<Recent>{{"/new", 1.0}}));
}

TEST_F(SmallStores, SidebarChangesKeepWhatOtherWindowsSaved) {
    auto path = temp.write_file("sidebar.json", R"({"width": 250, "collapsed": "tags,,recent,"})");
    // One window collapses Favorites and opens Tags; the width another window saved stays.
    auto saved = save_sidebar_changes(path, SidebarChanges{.sections = {{"favorites", true}, {"tags", false}}});
    ASSERT_TRUE(saved);
    EXPECT_EQ(load_sidebar_settings(path), (SidebarSettings{.width = 250.0F, .collapsed = "favorites,recent"}));
    // Another drags the width; the section the first one collapsed stays collapsed.
    ASSERT_TRUE(save_sidebar_changes(path, SidebarChanges{.width = 190.0F}));
    EXPECT_EQ(load_sidebar_settings(path), (SidebarSettings{.width = 190.0F, .collapsed = "favorites,recent"}));
    // A missing file starts from the defaults.
    ASSERT_TRUE(save_sidebar_changes(temp / "new" / "sidebar.json", SidebarChanges{.sections = {{"tags", true}}}));
    EXPECT_EQ(load_sidebar_settings(temp / "new" / "sidebar.json"), (SidebarSettings{.collapsed = "tags"}));
}

TEST_F(SmallStores, OtherFormsAreRead) {
    auto recents = temp.write_file("recents.json", R"({"items": [["/a", 2], {"time": 1.5, "path": "/b"}]})");
    EXPECT_EQ(load_recents(recents).items, (std::vector<Recent>{{"/a", 2.0}, {"/b", 1.5}}));
    EXPECT_EQ(load_recents(recents).limit, 200U);
    temp.write_file("recents.json", R"({"items": [{"path": "/a"}]})");
    EXPECT_TRUE(load_recents(recents).items.empty());

    auto favorites = temp.write_file("favorites.json", R"([["/a", "/b/", "/b"]])");
    EXPECT_EQ(load_favorites(favorites, {}), (Strings{"/a", "/b/"}));
    auto sidebar = temp.write_file("sidebar.json", R"([250])");
    EXPECT_EQ(load_sidebar_settings(sidebar).width, 250.0F);
    temp.write_file("sidebar.json", R"({"width": "250", "collapsed": "x"})");
    EXPECT_EQ(load_sidebar_settings(sidebar), SidebarSettings{});
    auto shelf = temp.write_file("shelf.json", "{}");
    EXPECT_TRUE(load_shelf(shelf).empty());
}

TEST(Recents, VisitsStayNewestFirstAndDistinctByPathKey) {
    using Paths = std::vector<std::string>;
    auto paths = [](const Recents& recents) {
        Paths out;
        for (const Recent& item : recents.items) out.push_back(item.path);
        return out;
    };
    Recents recents{.items = {{"a", 1}, {"b", 2}, {"c", 3}}, .limit = 3};
    recents.touch("b", 4);
    EXPECT_EQ(paths(recents), (Paths{"b", "a", "c"}));
    recents.touch("d", 5);
    EXPECT_EQ(paths(recents), (Paths{"d", "b", "a"}));

    Recents posix;
    posix.touch("/home/me/Doc", 1);
    posix.touch("/home/me/doc", 2);
    EXPECT_EQ(paths(posix), (Paths{"/home/me/doc", "/home/me/Doc"}));
    posix.touch("/home/me/Doc/", 3); // the same item spelled with a trailing separator
    EXPECT_EQ(paths(posix), (Paths{"/home/me/Doc/", "/home/me/doc"}));

    // Every earlier item of the same key goes, not only the first.
    Recents doubled{.items = {{"C:\\Doc", 1}, {"/x", 2}, {"c:/doc", 3}}};
    doubled.touch("C:/DOC", 4);
    EXPECT_EQ(paths(doubled), (Paths{"C:/DOC", "/x"}));

    Recents kept{.items = {{"/a", 1}, {"/gone", 2}, {"/b", 3}, {"/gone/x", 4}}};
    kept.retain([](std::string_view path) { return !path.starts_with("/gone"); });
    EXPECT_EQ(paths(kept), (Paths{"/a", "/b"}));
    kept.retain([](std::string_view) { return false; });
    EXPECT_TRUE(kept.items.empty());
}

TEST_F(SmallStores, RecentsKeepTheirStoredLimit) {
    auto path = temp.write_file("recents.json", R"({"limit": 3})");
    EXPECT_EQ(load_recents(path), (Recents{.items = {}, .limit = 3}));
    // More items than the limit load unchanged; the next visit cuts them.
    temp.write_file("recents.json", R"({"items": [["/a", 1], ["/b", 2], ["/c", 3]], "limit": 1})");
    EXPECT_EQ(load_recents(path).items.size(), 3U);
    ASSERT_TRUE(record_recent_visit(path, "/d", 4));
    EXPECT_EQ(load_recents(path), (Recents{.items = {{"/d", 4}}, .limit = 1}));

    // A bare file name has no folder to save in; nothing lands in the current folder.
    auto saved = save_recents("recents.json", Recents{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().display_text(), "저장 폴더가 없음");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(record_recent_visit("recents.json", "/a", 1));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "최근 항목을 기록하지 못함: 저장 폴더가 없음\n");
    EXPECT_FALSE(std::filesystem::exists("recents.json"));
    EXPECT_FALSE(std::filesystem::exists(".recents.json.lock"));
}

TEST(Recents, TouchPutsTheVisitFirstOnceWithinTheLimit) {
    Recents recents{.items = {{"/a", 1}, {"C:\\Docs", 2}, {"/b", 3}}, .limit = 3};
    recents.touch("c:/docs", 9);
    EXPECT_EQ(recents.items, (std::vector<Recent>{{"c:/docs", 9}, {"/a", 1}, {"/b", 3}}));
    recents.touch("/c", 10);
    EXPECT_EQ(recents.items.size(), 3U);
    EXPECT_EQ(recents.items.back().path, "/a");
    recents.limit = 0;
    recents.touch("/d", 11);
    EXPECT_EQ(recents.items, (std::vector<Recent>{{"/d", 11}}));
}

TEST(Sidebar, WidthIsClampedAndSectionsRoundTrip) {
    EXPECT_EQ(clamp_sidebar_width(120.0F), 180.0F);
    EXPECT_EQ(clamp_sidebar_width(1000.0F), 300.0F);
    EXPECT_EQ(clamp_sidebar_width(250.5F), 250.5F);
    EXPECT_EQ(clamp_sidebar_width(std::numeric_limits<float>::quiet_NaN()), 224.0F);
    EXPECT_EQ(clamp_sidebar_width(std::numeric_limits<float>::infinity()), 224.0F);
    auto sections = split_collapsed_sections("tags,devices,,tags");
    EXPECT_EQ(sections, (std::set<std::string>{"devices", "tags"}));
    EXPECT_EQ(join_collapsed_sections(sections), "devices,tags");
    EXPECT_TRUE(split_collapsed_sections("").empty());
}

TEST_F(SmallStores, PermissionsKeepTheNotificationChoice) {
    EXPECT_TRUE(index_completion_notified(std::nullopt));
    EXPECT_TRUE(index_completion_notified(temp.path()));
    temp.write_file("permissions.json", R"({"index_completion_notification": false})");
    EXPECT_FALSE(index_completion_notified(temp.path()));
    ASSERT_TRUE(record_access_answer(temp.path()));
    EXPECT_EQ(load_permissions(temp.path()), (Permissions{true, false}));
    temp.write_file("permissions.json", R"({"full_disk_access_asked": true})");
    EXPECT_EQ(load_permissions(temp.path()), (Permissions{true, std::nullopt}));
    EXPECT_TRUE(index_completion_notified(temp.path()));
}

// A window's save that fails prints one line: the store's text and the error.
TEST_F(SmallStores, FailedSavesOfWindowActionsPrintOneLine) {
    temp.write_file("blocker", "a file where a folder should be");
    const auto blocked = temp / "blocker";
    const IsFolder any_folder = [](std::string_view) { return true; };
    struct Case {
        std::string_view prefix;
        std::function<bool()> act;
    };
    const Case cases[] = {
        {favorites_save_failed_text,
         [&] { return add_favorite_to_file(blocked / "favorites.json", {}, any_folder, "/d").has_value(); }},
        {favorites_save_failed_text,
         [&] { return remove_favorite_from_file(blocked / "favorites.json", Strings{"/d"}, "/d").has_value(); }},
        {recents_save_failed_text, [&] { return record_recent_visit(blocked / "recents.json", "/d", 1.0).has_value(); }},
        {permissions_save_failed_text, [&] { return record_access_answer(blocked).has_value(); }},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(c.act()) << c.prefix;
        auto line = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(line.starts_with(c.prefix)) << line;
        EXPECT_TRUE(line.ends_with("(os error 20)\n")) << line; // ENOTDIR: the folder cannot be made
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
}

TEST_F(SmallStores, FavoriteCommandsReadTheFileAfresh) {
    auto path = temp / "favorites.json";
    const auto folder = temp.make_folder("docs").string();
    temp.write_file("file.txt", "x");
    std::filesystem::create_directory_symlink(folder, temp / "link");
    const IsFolder is_folder = [](std::string_view p) {
        std::error_code error;
        return std::filesystem::symlink_status(p, error).type() == std::filesystem::file_type::directory;
    };

    // Missing file: starts from the window's list.
    auto added = add_favorite_to_file(path, Strings{"/w", "/w/"}, is_folder, folder);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->outcome, AddFavoriteOutcome::Added);
    EXPECT_EQ(load_favorites(path, {}), (Strings{"/w", folder}));

    // Present already: still written, de-duplicated.
    temp.write_file("favorites.json", R"({"folders": ["/f", "/f/"]})");
    auto again = add_favorite_to_file(path, {}, is_folder, "/f/");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->outcome, AddFavoriteOutcome::AlreadyPresent);
    EXPECT_EQ(read_file(path), "{\n  \"folders\": [\n    \"/f\"\n  ]\n}");

    // Refused: a link to a folder, a file; nothing is written.
    for (auto refused : {(temp / "link").string(), (temp / "file.txt").string(), (temp / "none").string()}) {
        auto result = add_favorite_to_file(path, {}, is_folder, refused);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, AddFavoriteOutcome::Refused);
    }
    EXPECT_EQ(read_file(path), "{\n  \"folders\": [\n    \"/f\"\n  ]\n}");

    auto removed = remove_favorite_from_file(path, {}, "/f//");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->empty());

    // Unreadable: set aside, then the window's list is written.
    temp.write_file("favorites.json", "[]");
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(remove_favorite_from_file(path, Strings{"/w", "/v"}, "/v"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(temp / ".favorites.json.unreadable"), "[]");
    EXPECT_EQ(load_favorites(path, {}), Strings{"/w"});

    Strings list{folder, "/gone", (temp / "link").string()};
    EXPECT_EQ(keep_existing_folders(list, is_folder), (Strings{"/gone", (temp / "link").string()}));
    EXPECT_EQ(list, Strings{folder});
}

TEST(KeptPaths, NewPathsAreAddedOnceAndTheOldestGo) {
    Strings kept;
    for (std::size_t i = 0; i < max_kept_paths; ++i) kept.push_back("/k/" + std::to_string(i));
    add_kept_paths(kept, Strings{"/k/5", "/n/1", "/n/2", "/n/1", "/n/3"});
    ASSERT_EQ(kept.size(), max_kept_paths);
    EXPECT_EQ(kept.front(), "/k/3");
    EXPECT_EQ((Strings{kept.end() - 3, kept.end()}), (Strings{"/n/1", "/n/2", "/n/3"}));
}

} // namespace
} // namespace vorna::core
