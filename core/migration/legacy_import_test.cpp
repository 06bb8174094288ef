#include "core/migration/legacy_import.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/migration/import_lines.h"
#include "core/migration/legacy_snapshot.h"
#include "core/shortcuts/key_combination.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using S = SnapshotSection;

// The report's items other than the absent ones, as the log shows them.
std::string lines_of(const Report& report) {
    std::string lines;
    std::size_t position = 0;
    while (auto line = next_import_report_line(report.items, position)) lines += (lines.empty() ? "" : ", ") + *line;
    return lines;
}

LegacyWorkspace workspace(std::string name, std::vector<std::string> tabs) {
    return LegacyWorkspace{"id-" + name, std::move(name), std::move(tabs), 0, "single", std::nullopt, {},
                           std::nullopt, false, false};
}

class LegacyImport : public testing::TempFolderTest {
protected:
    std::filesystem::path data() const { return temp / "data"; }
    bool there(std::string_view relative) const { return std::filesystem::exists(data() / relative); }
    std::string file(std::string_view relative) const { return testing::read_file(data() / relative); }
};

TEST_F(LegacyImport, RunsSectionBySection) {
    struct Case {
        std::string_view name;
        LegacyData data;
        std::function<void(const testing::TempFolder&)> before; // what the data folder holds already
        std::string lines;
        bool complete;
        std::vector<std::string_view> written;
        std::vector<std::string_view> not_written;
    };
    const auto blank = [](const testing::TempFolder&) {};
    std::vector<Case> cases;
    {
        LegacyData d;
        d.categories = Categories{true, false, true, true};
        cases.push_back({"categories only", d, blank, "Categories=imported 1", true, {"settings.json"}, {}});
    }
    {
        LegacyData d;
        d.shortcut = GlobalShortcut{split_shortcut_text("cmd+space"), true};
        d.categories = Categories{};
        d.add_failure(S::contentShortcut, "plist를 읽을 수 없음: x");
        cases.push_back({"a shortcut that did not read holds back settings.json", d, blank,
                         "Shortcut=failed (같은 파일(settings.json)의 다른 항목을 읽지 못해 다음에 다시 시도), "
                         "ContentShortcut=failed (plist를 읽을 수 없음: x), "
                         "Categories=failed (같은 파일(settings.json)의 다른 항목을 읽지 못해 다음에 다시 시도)",
                         false,
                         {"migration/legacy-import-attempt.json"},
                         {"settings.json", "migration/legacy-import.json"}});
    }
    {
        LegacyData d;
        d.favorites = std::vector<std::string>{"/a"};
        cases.push_back({"existing favourites", d,
                         [](const testing::TempFolder& t) { t.write_file("data/explorer/favorites.json", "mine"); },
                         "Favorites=kept", true, {}, {}});
    }
    {
        LegacyData d;
        d.in_place.push_back({S::index, "3 folders into the content index"});
        cases.push_back({"index in place", d, blank, "Index=in place", true, {}, {"explorer/index-settings.json"}});
    }
    {
        LegacyData d;
        d.index = LegacyIndex{{"/a"}, {}, true};
        d.add_failure(S::index, "index.db: locked");
        cases.push_back({"index held and failed", d, blank, "Index=failed (index.db: locked)", false, {},
                         {"explorer/index-settings.json"}});
    }
    {
        LegacyData d;
        d.workspaces = std::vector<LegacyWorkspace>{workspace("Work", {"/w"})};
        cases.push_back({"workspaces only", d, blank, "Workspaces=imported 1", true,
                         {"migration/legacy-snapshot.json", "explorer/saved-workspaces.json",
                          "migration/snapshot-adopted.json"},
                         {"explorer/shelf.json", "explorer/recent-servers.json"}});
    }
    {
        LegacyData d;
        d.index_live = false;
        d.file_shelf = std::vector<std::string>{"/s", "/s/"};
        d.add_failure(S::recentServers, "servers: bad");
        const std::string shared =
            "failed (같은 파일(migration/legacy-snapshot.json)의 다른 항목을 읽지 못해 다음에 다시 시도)";
        cases.push_back({"a snapshot section that did not read holds back the snapshot", d, blank,
                         "FileShelf=" + shared + ", RecentServers=failed (servers: bad), IndexLive=" + shared, false,
                         {},
                         {"migration/legacy-snapshot.json", "explorer/shelf.json"}});
    }
    {
        LegacyData d;
        d.used_tags = std::vector<std::string>{"a"};
        cases.push_back({"a file where a folder must be", d,
                         [](const testing::TempFolder& t) { t.write_file("data/explorer", "not a folder"); },
                         "UsedTags=failed (Not a directory (os error 20))", false, {}, {}});
    }
    for (Case& c : cases) {
        testing::TempFolder folder;
        c.before(folder);
        const Report report = import_legacy_data(folder / "data", c.data, 5.5);
        EXPECT_EQ(lines_of(report), c.lines) << c.name;
        EXPECT_EQ(report.complete, c.complete) << c.name;
        EXPECT_EQ(report.items.size(), snapshot_section_count) << c.name;
        for (std::string_view relative : c.written)
            EXPECT_TRUE(std::filesystem::exists(folder / "data" / relative)) << c.name << ": " << relative;
        for (std::string_view relative : c.not_written)
            EXPECT_FALSE(std::filesystem::exists(folder / "data" / relative)) << c.name << ": " << relative;
        const auto report_file = folder / "data" / (c.complete ? complete_report_path : attempt_report_path);
        EXPECT_EQ(load_json_file<Report>(report_file).value(), report) << c.name;
    }
}

TEST_F(LegacyImport, ReportsInItsOrderAndUnknownSourcesAsMac) {
    LegacyData d;
    d.location = "/old/prefs.plist";
    d.categories = Categories{};
    d.index_live = true;
    const Report report = import_legacy_data(data(), d, 1700000000.25);
    std::vector<std::string_view> order;
    for (const ReportItem& item : report.items)
        order.push_back(snapshot_section_name(item.item));
    EXPECT_EQ(order, (std::vector<std::string_view>{"shortcut", "contentShortcut", "browserShortcut", "categories",
                                                    "history", "quickLinks", "favorites", "sidebar",
                                                    "explorerShortcuts", "viewState", "fileTags", "usedTags", "index",
                                                    "workspaces", "fileShelf", "recentServers", "indexLive"}));
    EXPECT_EQ(lines_of(report), "Categories=imported 1, IndexLive=saved 1");
    const std::string text = file(complete_report_path);
    EXPECT_TRUE(text.starts_with(R"({
  "format": 1,
  "source": "mac",
  "location": "/old/prefs.plist",
  "time": 1700000000.25,
  "complete": true,
  "items": [
    {
      "item": "shortcut",
      "state": "absent"
    },)")) << text;
    EXPECT_NE(text.find(R"({
      "item": "categories",
      "state": "imported",
      "count": 1,
      "target": "settings.json"
    })"),
              std::string::npos);
    EXPECT_EQ(file(legacy_snapshot_path), R"({
  "format": 1,
  "source": "mac",
  "location": "/old/prefs.plist",
  "indexLive": true
})");
}

TEST_F(LegacyImport, ASecondRunCompletesWhatTheFirstCouldNotRead) {
    LegacyData d;
    d.source = LegacySource::windows;
    d.quick_links = std::vector<QuickLink>{{"1", "Docs", "/docs", "", "folder"}};
    d.add_failure(S::favorites, "sidebar-favorites.json: expected value at line 1 column 1");
    const Report first = import_legacy_data(data(), d, 1);
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(lines_of(first),
              "QuickLinks=imported 1, Favorites=failed (sidebar-favorites.json: expected value at line 1 column 1)");
    EXPECT_TRUE(there(attempt_report_path));
    d.failures.clear();
    d.favorites = std::vector<std::string>{"/f"};
    const Report second = import_legacy_data(data(), d, 2);
    EXPECT_TRUE(second.complete);
    EXPECT_EQ(lines_of(second), "QuickLinks=kept, Favorites=imported 1");
    EXPECT_EQ(second.source, ImportSource::windows);
    EXPECT_TRUE(there(complete_report_path));
    EXPECT_FALSE(there(attempt_report_path));
}

// A run killed after it wrote its files and before any report: the next run
// finds them holding what it would write and reports them imported; a file
// that differs stays the user's and is kept.
TEST_F(LegacyImport, ARunAfterOneKilledBeforeItsReportCallsItsFilesImported) {
    LegacyData d;
    d.source = LegacySource::windows;
    d.quick_links = std::vector<QuickLink>{{"1", "Docs", "/docs", "", "folder"}};
    d.favorites = std::vector<std::string>{"/f"};
    ASSERT_TRUE(import_legacy_data(data(), d, 1).complete);
    std::filesystem::remove(data() / complete_report_path); // as if killed before the report
    std::ofstream(data() / "explorer/favorites.json") << "[]";

    const Report again = import_legacy_data(data(), d, 2);
    EXPECT_EQ(lines_of(again), "QuickLinks=imported 1, Favorites=kept");
    EXPECT_EQ(file("explorer/favorites.json"), "[]");
}

TEST_F(LegacyImport, WritesEveryStoreInItsOwnForm) {
    LegacyData d;
    d.source = LegacySource::windows;
    d.location = "C:\\Users\\u\\AppData";
    d.shortcut = GlobalShortcut{split_shortcut_text("alt+space"), false};
    d.content_shortcut = GlobalShortcut{std::nullopt, false};
    History history;
    history.uses["app:term"] = Use{3, 10.5, {{"te", 2}}};
    history.searches = {{"notes", false}, {"budget", true}};
    history.hidden_suggestions = {"x"};
    d.history = history;
    d.quick_links = std::vector<QuickLink>{{"7", "Home", "/home/u", "", "folder"}};
    d.favorites = std::vector<std::string>{"/Data", "/Data/", "/other"};
    d.sidebar = SidebarSettings{250.0F, "places"};
    d.explorer_shortcuts = LegacyExplorerShortcuts{ShortcutProfile::custom, {{"custom.refresh", "ctrl+r"},
                                                                             {"custom.back", "alt+left"}},
                                                   ShortcutProfile::mac};
    d.file_tags = std::vector<Tagged>{{"/t/a.txt", {"Red", "Work"}}};
    d.used_tags = std::vector<std::string>{"Red", "Work"};
    d.index = LegacyIndex{{"/home/u/docs", "/home/u/docs/"}, {"/home/u/docs/tmp", "*.log", ""}, false};
    const Report report = import_legacy_data(data(), d, 3);
    EXPECT_TRUE(report.complete) << lines_of(report);
    EXPECT_EQ(file("settings.json"), R"({
  "version": 1,
  "shortcut": "alt+space",
  "shortcut_enabled": false,
  "content_shortcut_enabled": false,
  "browser_shortcut_enabled": true,
  "categories": {
    "commands": true,
    "apps": true,
    "files": true,
    "folders": true
  },
  "search_sites": [
    {
      "prefix": "g",
      "name": "Google",
      "url": "https://www.google.com/search?q={query}"
    },
    {
      "prefix": "gh",
      "name": "GitHub",
      "url": "https://github.com/search?q={query}"
    }
  ],
  "language": "system",
  "theme": "system"
})");
    EXPECT_EQ(file("launcher-history.json"), R"({
  "version": 1,
  "uses": {
    "app:term": {
      "count": 3,
      "last": 10.5,
      "queries": {
        "te": 2
      }
    }
  },
  "searches": [
    {
      "text": "notes",
      "contentHistory": false
    },
    {
      "text": "budget",
      "contentHistory": true
    }
  ],
  "hiddenSuggestions": [
    "x"
  ]
})");
    EXPECT_EQ(file("quicklinks.json"), R"({
  "items": [
    {
      "id": "7",
      "name": "Home",
      "target": "/home/u",
      "application_path": "",
      "icon": "folder"
    }
  ]
})");
    EXPECT_EQ(file("explorer/favorites.json"), "{\n  \"folders\": [\n    \"/Data\",\n    \"/other\"\n  ]\n}");
    EXPECT_EQ(file("explorer/sidebar.json"), "{\n  \"width\": 250.0,\n  \"collapsed\": \"places\"\n}");
    EXPECT_EQ(file("explorer/shortcuts.json"), R"({
  "profile": "custom",
  "overrides": {
    "custom.back": "alt+left",
    "custom.refresh": "ctrl+r"
  },
  "customBase": "mac"
})");
    EXPECT_EQ(file("explorer/tags-used.txt"), "Red\nWork");
    EXPECT_EQ(file("explorer/index-settings.json"), R"({
  "folders": [
    "/home/u/docs"
  ],
  "excluded": [
    "/home/u/docs/tmp"
  ],
  "patterns": [
    "node_modules",
    "DerivedData",
    "bower_components",
    "site-packages",
    "go/pkg/mod",
    "Pods",
    "__pycache__",
    "actions-runner*",
    "*.log"
  ],
  "live": false,
  "onboarded": false,
  "semantic_prompt_off": false
})");
    const std::string tags = file("explorer/tags.json");
    EXPECT_NE(tags.find("\"path\": \"/t/a.txt\""), std::string::npos) << tags;
    EXPECT_NE(tags.find("\"used\": [\n    \"Work\",\n    \"Red\"\n  ]"), std::string::npos) << tags;
    EXPECT_EQ(lines_of(report), "Shortcut=imported 1, ContentShortcut=imported 1, History=imported 2, "
                                "QuickLinks=imported 1, Favorites=imported 3, Sidebar=imported 1, "
                                "ExplorerShortcuts=imported 1, FileTags=imported 1, UsedTags=imported 2, "
                                "Index=imported 5");

    // Without shortcuts, and with a profile that has neither overrides nor a base.
    testing::TempFolder other;
    LegacyData plain;
    plain.explorer_shortcuts = LegacyExplorerShortcuts{ShortcutProfile::mac, {}, std::nullopt};
    plain.used_tags = std::vector<std::string>{};
    plain.history = History{};
    plain.history->clear_id = "c1";
    import_legacy_data(other.path(), plain, 4);
    EXPECT_EQ(testing::read_file(other / "explorer/shortcuts.json"),
              "{\n  \"profile\": \"mac\",\n  \"overrides\": {},\n  \"customBase\": null\n}");
    EXPECT_TRUE(std::filesystem::exists(other / "explorer/tags-used.txt"));
    EXPECT_EQ(testing::read_file(other / "explorer/tags-used.txt"), "");
    EXPECT_TRUE(testing::read_file(other / "launcher-history.json").ends_with("\"hiddenSuggestions\": [],\n  \"clear_id\": \"c1\"\n}"));
    EXPECT_FALSE(std::filesystem::exists(other / "settings.json"));
}

} // namespace
} // namespace vorna::core
