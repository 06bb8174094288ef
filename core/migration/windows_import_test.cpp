#include "core/migration/windows_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/json/json_reader.h"
#include "core/shortcuts/key_combination.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using S = SnapshotSection;
using Texts = std::vector<std::string>;

std::string failure_text(const LegacyData& d, SnapshotSection section) {
    const std::string* text = d.failure(section);
    return text ? *text : "none";
}

json::JsonValue json_of(std::string_view text) {
    auto value = json::parse_json_value(text);
    EXPECT_TRUE(value) << text;
    return value ? std::move(*value) : json::JsonValue();
}

class WindowsProfile : public testing::TempFolderTest {
protected:
    LegacyData import() { return import_windows_profile(temp.path(), std::nullopt); }
};

TEST_F(WindowsProfile, LauncherSettingsAndSearchPreferences) {
    temp.write_file("launcher-settings.json",
                    R"({"shortcuts": {"all": "cmd+space", "browser": "ctrl+??"}, "disabled": ["content", 5],
                        "categories": {"app": false, "file": 1}})");
    LegacyData d = import();
    EXPECT_EQ(d.source, LegacySource::windows);
    EXPECT_EQ(d.location, temp.path().string());
    EXPECT_EQ(d.shortcut, (GlobalShortcut{parse_key_combination("cmd+space"), true}));
    EXPECT_EQ(d.content_shortcut, (GlobalShortcut{std::nullopt, false}));
    EXPECT_FALSE(d.browser_shortcut);
    EXPECT_EQ(failure_text(d, S::browserShortcut), "단축키를 읽을 수 없음: ctrl+??");
    EXPECT_EQ(d.categories, (Categories{true, false, true, true}));
    EXPECT_FALSE(d.history);

    // The native file wins, and a malformed one is not replaced by the other.
    temp.write_file("native-launcher-settings.json", "{");
    d = import();
    EXPECT_TRUE(failure_text(d, S::shortcut).starts_with("native-launcher-settings.json: ")) << failure_text(d, S::shortcut);
    EXPECT_FALSE(d.shortcut || d.content_shortcut);

    temp.write_file("native-search-preferences.json",
                    "\xEF\xBB\xBF" R"({"searches": ["budget", 3, "notes"], "categories": {"folder": false}})");
    d = import();
    EXPECT_EQ(d.categories, (Categories{true, true, true, false}));
    ASSERT_TRUE(d.history);
    EXPECT_EQ(d.history->searches, (std::vector<Search>{{"budget", false}, {"notes", false}}));
    temp.write_file("native-search-preferences.json", R"({"searches": [1, null]})");
    EXPECT_FALSE(import().history);
}

TEST_F(WindowsProfile, FilesThatDoNotReadStayInTheirSections) {
    temp.write_file("native-file-shelf.json", std::string(17'000'000, ' '));
    temp.write_file("native-recent-servers.json", R"(["smb://h/x", 1])");
    temp.write_file("sidebar-favorites.json", R"(["C:\\Users\\u", "/home/u"])");
    temp.write_file("file-tags.json", R"({"a": 1})");
    temp.write_file("native-workspaces.json", R"("no")");
    temp.write_file("native-quick-links.json", R"([{"id": "1", "Name": "n"}])");
    ASSERT_EQ(::mkfifo((temp / "native-browser-shortcuts.json").c_str(), 0600), 0);
    // The FIFO must not hold the start-up: reading ends at once.
    EXPECT_TRUE(testing::ends_well_in_forked_child([&] {
        const LegacyData d = import();
        return d.failure(S::explorerShortcuts) != nullptr && !d.explorer_shortcuts;
    }));
    const LegacyData d = import();
    EXPECT_EQ(failure_text(d, S::fileShelf), "native-file-shelf.json이 너무 큼");
    EXPECT_EQ(failure_text(d, S::recentServers), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(d.favorites, (Texts{"C:\\Users\\u", "/home/u"}));
    EXPECT_EQ(failure_text(d, S::fileTags), "태그 파일이 배열이 아님");
    EXPECT_EQ(failure_text(d, S::workspaces), "작업공간 파일이 배열이 아님");
    EXPECT_EQ(failure_text(d, S::quickLinks), "missing field `Id`");
    EXPECT_EQ(failure_text(d, S::explorerShortcuts), "일반 파일이 아닙니다.");
    EXPECT_FALSE(d.file_shelf || d.recent_servers || d.file_tags || d.workspaces || d.quick_links);
    EXPECT_FALSE(d.index || d.index_live);
}

TEST_F(WindowsProfile, DefaultShortcutsWhenTheEarlierApplicationLeftTraces) {
    EXPECT_FALSE(import().explorer_shortcuts);
    temp.write_file("native-workspaces.json", "[]");
    const LegacyData d = import();
    EXPECT_EQ(d.explorer_shortcuts, (LegacyExplorerShortcuts{ShortcutProfile::custom, {{"custom.address", "cmd+l"}},
                                                             ShortcutProfile::windows}));
    EXPECT_EQ(d.workspaces, std::vector<LegacyWorkspace>{});
}

TEST_F(WindowsProfile, IndexSettingsFile) {
    temp.write_file("content-search/index-settings-v1.json", R"({"roots": ["/plain"], "excluded": []})");
    LegacyData d = import();
    EXPECT_FALSE(d.index);
    EXPECT_FALSE(d.index_live);
    temp.write_file("content-search/index-settings-v1.json",
                    R"({"roots": [{"path": "C:\\Docs"}, {"path": 1}], "excluded": ["*.tmp", 2], "live": false})");
    d = import();
    EXPECT_EQ(d.index, (LegacyIndex{{"C:\\Docs"}, {"*.tmp"}, false}));
    EXPECT_EQ(d.index_live, false);
    d = import_windows_profile(temp.path(), LegacyIndex{{"/from/index"}, {}, std::nullopt});
    EXPECT_EQ(d.index, (LegacyIndex{{"/from/index"}, {}, std::nullopt}));
}

TEST(WindowsRecords, ProfileFilesQuickLinksAndTags) {
    struct Names {
        std::vector<std::string_view> files;
        bool profile;
    };
    const Names folders[] = {{{"native-ui.json"}, true}, {{"native-.json"}, true}, {{"native.json"}, false},
                             {{"Native-x.json"}, false}, {{"file-tags.json"}, true}, {{}, false}};
    for (const Names& names : folders) {
        testing::TempFolder temp;
        for (std::string_view name : names.files) temp.write_file(name, "[]");
        EXPECT_EQ(has_windows_profile_files(temp.path()), names.profile) << ::testing::PrintToString(names.files);
    }

    LegacyData d;
    EXPECT_EQ(read_native_quick_links(d, json_of(R"([{"Id": "1", "Icon": null}, ["2", "N", "/t", "", ""],
                                                 {"Id": "3", "Icon": "star", "id": "x"}])")),
              std::nullopt);
    EXPECT_EQ(d.quick_links, (std::vector<QuickLink>{{"1", "", "", "", "link"}, {"2", "N", "/t", "", ""},
                                                     {"3", "", "", "", "star"}}));
    EXPECT_EQ(read_native_quick_links(d, json_of(R"([{"Id": 1}])")), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(read_native_quick_links(d, json_of(R"([5])")), "invalid type: integer `5`, expected struct Link");
    EXPECT_EQ(read_native_quick_links(d, json_of(R"({})")), "invalid type: map, expected a sequence");
    EXPECT_EQ(read_native_quick_links(d, json_of(R"([["1", "", "", "", "", 6]])")),
              "invalid length 6, expected fewer elements in array");
    EXPECT_EQ(d.quick_links->size(), 3u); // a failed reading leaves the section as it was

    EXPECT_EQ(read_native_file_tags(d, json_of(R"([["C:/Work", ["red", "Name: Project ", "pink", "RED"]],
                                                ["/x", ["nope"]], ["/y", ["blue"], 3], ["/z", "red"],
                                                ["c:/work", ["green", "name:"]]])")),
              std::nullopt);
    EXPECT_EQ(d.file_tags, (std::vector<Tagged>{{"c:/work", {"Green"}}}));
    EXPECT_EQ(legacy_tag_name("name:Project"), "Project");
    EXPECT_EQ(legacy_tag_name("ORANGE"), "Orange");
    EXPECT_EQ(legacy_tag_name("name:"), std::nullopt);
}

TEST(WindowsRecords, WorkspacesAndTheirLayouts) {
    LegacyData d;
    ASSERT_EQ(read_native_workspaces(d, json_of(R"([
        {"Id": "a", "Name": "A", "Tabs": ["C:\\a"], "Layout": 3},
        {"Id": "b", "Name": "B", "Tabs": [], "Layout": "GRID", "View": null, "Peers": [{"Path": "D:\\p"}], "x": [1]},
        {"Id": "c", "Name": "C", "Tabs": [], "Layout": "columns5"},
        {"Id": "d", "Name": "D", "Tabs": [], "Layout": 8},
        {"Id": "e", "Name": "E", "Tabs": [], "Layout": 2.0},
        {"Id": "f", "Name": "F", "Tabs": []},
        {"Id": "g", "Name": "G", "Tabs": [], "Layout": "single", "View": 1},
        ["h", "H", ["/h"], 2, null, "Columns2"],
        ["i", "I", ["/i"]],
        {"Id": "j", "Name": "J", "Tabs": ["/j"], "Layout": "rows2", "View": "Details", "Sort": "Name",
         "Descending": true, "Hidden": true, "ActiveIndex": 4}])")),
              std::nullopt);
    std::vector<std::string> seen;
    for (const LegacyWorkspace& w : *d.workspaces) seen.push_back(w.id + ":" + w.layout);
    EXPECT_EQ(seen, (Texts{"a:columns3", "b:grid", "h:columns2", "j:rows2"}));
    EXPECT_EQ(d.workspaces->front(), (LegacyWorkspace{"a", "A", {"C:\\a"}, 0, "columns3", std::nullopt, {},
                                                     std::nullopt, false, false}));
    EXPECT_EQ(d.workspaces->at(1).peers, (std::vector<LegacyPeer>{{"D:\\p", "", ""}}));
    EXPECT_EQ(d.workspaces->back(),
              (LegacyWorkspace{"j", "J", {"/j"}, 4, "rows2", "Details", {}, "Name", true, true}));
}

TEST(WindowsRecords, LauncherHistory) {
    auto history = parse_windows_history(R"({
        "uses": [{"id": "a", "useCount": 2, "lastUsed": 1700000000000}, {"id": "a", "useCount": 5},
                 {"path": "p", "useCount": 0.5}, {"path": "q", "useCount": 0}, {"id": "r", "useCount": 1e12},
                 {"id": 3, "path": "skipped"}, 7],
        "searches": [{"text": "t", "content": true}, {"text": "u", "content": "yes"}],
        "hiddenApps": ["b", "a", 1, "b"]})");
    ASSERT_TRUE(history);
    EXPECT_EQ(history->uses.size(), 4u);
    EXPECT_EQ(history->uses.at("a"), (Use{2, 1700000000.0, {}}));
    EXPECT_EQ(history->uses.at("p").count, 0u);
    EXPECT_EQ(history->uses.at("p").last, -62135769600.0);
    EXPECT_EQ(history->uses.at("q").count, 1u);
    EXPECT_EQ(history->uses.at("r").count, 4294967295u);
    EXPECT_EQ(history->searches, (std::vector<Search>{{"t", true}}));
    EXPECT_EQ(history->hidden_suggestions, (std::set<std::string>{"a", "b"}));
    std::string thirty = R"({"searches": [)";
    for (int i = 0; i < 30; ++i) thirty += std::string(i ? "," : "") + R"({"text": "s", "content": false})";
    EXPECT_EQ(parse_windows_history(thirty + "]}")->searches.size(), 20u);
    EXPECT_EQ(parse_windows_history("[1]").value(), History{});
    EXPECT_FALSE(parse_windows_history("{"));
}

TEST(WindowsShortcuts, AcceleratorsAndProfiles) {
    const std::pair<std::string_view, std::optional<std::string>> accelerators[] = {
        {"Ctrl+Shift+N", "shift+cmd+n"}, {"Alt+ArrowLeft", "alt+left"}, {"F5", "f5"},   {"Enter", "return"},
        {"Ctrl+BracketLeft", "cmd+["},   {"Delete", "forwarddelete"},   {"F13", std::nullopt},
        {"f5", std::nullopt},            {"Win+E", std::nullopt},       {"Ctrl+", std::nullopt},
        {"ctrl+a", std::nullopt},        {"Ctrl+Numpad1", std::nullopt},
    };
    for (const auto& [text, canonical] : accelerators) EXPECT_EQ(convert_windows_accelerator(text), canonical) << text;

    struct Case {
        std::string_view document;
        std::expected<LegacyExplorerShortcuts, std::string> expected;
    };
    using P = ShortcutProfile;
    const Case cases[] = {
        {R"({"profile": "windows", "base": "windows", "custom": {}})",
         LegacyExplorerShortcuts{P::custom, {{"custom.address", "cmd+l"}}, P::windows}},
        {R"({"profile": "mac", "base": "mac", "custom": {}})",
         LegacyExplorerShortcuts{P::custom, {{"custom.cut", "cmd+x"}, {"custom.refresh", "f5"}}, P::mac}},
        {R"({"profile": "mac"})", LegacyExplorerShortcuts{P::custom, {{"custom.address", "cmd+l"}}, P::windows}},
        {R"({"profile": "custom", "base": "windows", "custom": {"address": "Alt+D"}})",
         LegacyExplorerShortcuts{P::custom, {{"custom.address", "alt+d"}}, P::windows}},
        {R"({"profile": "custom", "base": "windows", "custom": {"tags": "Ctrl+Shift+Q", "x": 1}})",
         LegacyExplorerShortcuts{P::custom, {{"custom.addTags", "shift+cmd+q"}, {"custom.address", "cmd+l"}},
                                 P::windows}},
        {R"({"profile": "custom", "base": "windows", "custom": {"open": "Ctrl+Numpad1"}})",
         std::unexpected(std::string("open 단축키를 옮길 수 없음: Ctrl+Numpad1"))},
    };
    for (const Case& c : cases) EXPECT_EQ(convert_windows_shortcuts(json_of(c.document)), c.expected) << c.document;
}

} // namespace
} // namespace vorna::core
