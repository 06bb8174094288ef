#include "core/migration/mac_import.h"

#include <gtest/gtest.h>

#include "core/json/json_reader.h"
#include "core/path/path.h"
#include "core/shortcuts/key_combination.h"

namespace vorna::core {
namespace {

using S = SnapshotSection;
using Texts = std::vector<std::string>;

std::string plist(std::string_view members) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + std::string(members) +
           "</dict></plist>";
}

// Base64 of a text, for <data> values.
std::string base64(std::string_view text) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                           static_cast<unsigned char>(text[i + 2]);
        out += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    if (i + 1 == text.size()) {
        const unsigned n = static_cast<unsigned char>(text[i]) << 16;
        out += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8);
        out += {alphabet[(n >> 18) & 63], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], '='};
    }
    return out;
}

std::string data(std::string_view key, std::string_view json) {
    return "<key>" + std::string(key) + "</key><data>" + base64(json) + "</data>";
}

LegacyData import(std::string_view members, std::optional<std::string_view> home = std::nullopt) {
    auto read = import_mac_preferences(plist(members), home, "/prefs.plist");
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? std::move(*read) : LegacyData{};
}

std::string failure(const LegacyData& d, SnapshotSection section) {
    const std::string* text = d.failure(section);
    return text ? *text : "none";
}

TEST(MacPreferences, ReadsEachSectionOnItsOwn) {
    EXPECT_EQ(import_mac_preferences("<plist><array/></plist>", std::nullopt, "/p").error(), "plist 최상위가 사전이 아님");
    EXPECT_TRUE(import_mac_preferences("junk", std::nullopt, "/p").error().starts_with("plist를 읽을 수 없음: "));

    const LegacyData bare = import("");
    EXPECT_EQ(bare.source, LegacySource::mac);
    EXPECT_EQ(bare.location, "/prefs.plist");
    EXPECT_EQ(section_count(bare, S::shortcut).held, false);
    EXPECT_EQ(bare.in_place, (std::vector<SectionNote>{{S::fileTags, std::string(mac_tags_in_place_text)}}));
    EXPECT_FALSE(bare.favorites || bare.index || bare.index_live || bare.view_state || bare.explorer_shortcuts);

    EXPECT_EQ(import("<key>launcherEnabled</key><false/>").shortcut, (GlobalShortcut{std::nullopt, false}));
    EXPECT_EQ(import(data("launcherKey", R"({"modifiers": 256, "code": 49})")).shortcut,
              (GlobalShortcut{split_shortcut_text("cmd+space"), true}));
    const LegacyData bad_key = import("<key>browserHotkeyKey</key><string>x</string><key>browserHotkeyEnabled</key><true/>");
    EXPECT_EQ(failure(bad_key, S::browserShortcut), "단축키 값이 Data가 아님");
    EXPECT_FALSE(bad_key.browser_shortcut);
    EXPECT_EQ(failure(import(data("contentHotkeyKey", R"({"code": 1})")), S::contentShortcut),
              "missing field `modifiers` at line 1 column 1");

    EXPECT_EQ(import("<key>launcherResultCategories</key><array><string>apps</string><integer>1</integer>"
                     "<string>folders</string></array>")
                  .categories,
              (Categories{false, true, false, true}));

    EXPECT_EQ(import("<key>hiddenDefaultFavorites</key><array><string>/Applications</string></array>", "/home/u/")
                  .favorites,
              (Texts{"/home/u/Desktop", "/home/u/Documents", "/home/u/Downloads"}));
    EXPECT_EQ(import("<key>pins</key><array><string>/data/</string><string>/Applications</string><string>//</string>"
                     "</array>")
                  .favorites,
              (Texts{"/Applications", "/data", "/"}));

    EXPECT_EQ(import("<key>sidebarCollapsedSections</key><string>tags</string>").sidebar,
              (SidebarSettings{224.0F, "tags"}));
    EXPECT_FALSE(import("<key>sidebarWidth</key><string>250</string>").sidebar);
    EXPECT_EQ(import("<key>sidebarWidth</key><integer>250</integer>").sidebar, (SidebarSettings{250.0F, ""}));

    EXPECT_EQ(import("<key>shortcutProfile</key><string>linux</string>").explorer_shortcuts,
              (LegacyExplorerShortcuts{ShortcutProfile::mac, {}, std::nullopt}));
    EXPECT_EQ(import("<key>shortcutProfile</key><string>mac</string><key>shortcutOverrides</key><dict>"
                     "<key>mac.newTab</key><string>cmd+t</string><key>odd</key><integer>1</integer></dict>")
                  .explorer_shortcuts,
              (LegacyExplorerShortcuts{ShortcutProfile::custom,
                                       {{"custom.newTab", "cmd+t"}, {"mac.newTab", "cmd+t"}},
                                       ShortcutProfile::mac}));
    EXPECT_EQ(import("<key>shortcutCustomBase</key><string>windows</string>").explorer_shortcuts,
              (LegacyExplorerShortcuts{ShortcutProfile::mac, {}, ShortcutProfile::windows}));

    std::string tags = "<key>addedFinderTags</key><array>";
    for (int i = 0; i < 150; ++i) tags += "<string>t" + std::to_string(i) + "</string>";
    tags += "<string></string><string>t149</string></array>";
    const Texts used = *import(tags).used_tags;
    ASSERT_EQ(used.size(), 100u);
    EXPECT_EQ(used.front(), "t149");
    EXPECT_EQ(used[1], "t148");
    EXPECT_EQ(used.back(), "t50");

    const LegacyData live = import("<key>contentLiveIndex</key><true/>");
    EXPECT_FALSE(live.index);
    EXPECT_EQ(live.index_live, true);
    const LegacyData off = import("<key>contentLiveIndex</key><false/>");
    EXPECT_EQ(off.index, (LegacyIndex{{}, {}, false}));
    EXPECT_EQ(import("<key>contentExcludedPaths</key><array><string>/x</string></array>").index,
              (LegacyIndex{{}, {"/x"}, std::nullopt}));

    const LegacyData links = import(data("launcherQuickLinks", R"([{"id": "1", "name": "n", "target": "/t"},
                                                                  {"name": "no id"}])"));
    EXPECT_FALSE(links.quick_links);
    EXPECT_EQ(failure(links, S::quickLinks), "missing field `id` at line 2 column 67");
    EXPECT_EQ(import(data("launcherQuickLinks", R"([{"id": "1", "applicationPath": "/a", "x": 1}])")).quick_links,
              (std::vector<QuickLink>{{"1", "", "", "/a", "link"}}));

    EXPECT_EQ(import(data("fileShelfV1", R"(["file:///a%20b/", "https://x/y", "file://host/z"])")).file_shelf,
              (Texts{"/a b"}));
    EXPECT_EQ(failure(import(data("fileShelfV1", R"([1])")), S::fileShelf).substr(0, 31),
              "invalid type: integer `1`, expe");
    EXPECT_EQ(import("<key>remoteServerAddresses</key><array><string>smb://h/x</string></array>").recent_servers,
              (Texts{"smb://h/x"}));
}

TEST(MacPreferences, ViewStateFromTheFolderDictionaries) {
    const LegacyData d = import(R"(<key>usesSharedFolderView</key><true/>
        <key>folderViews</key><dict><key>/Work</key><string>tiles</string><key>/Work/</key><string>list</string>
                                   <key>/Caps</key><string>Tiles</string><key></key><string>thumbnails</string></dict>
        <key>folderTileSizes</key><dict><key>/Work</key><real>64.5</real></dict>)");
    ASSERT_TRUE(d.view_state) << failure(d, S::viewState);
    EXPECT_TRUE(d.view_state->shared);
    EXPECT_EQ(d.view_state->common.mode, ViewMode::gallery);
    EXPECT_EQ(d.view_state->folders.size(), 2u); // "/Work" and "/Work/" share their key
    EXPECT_EQ(d.view_state->folders.at(path_key("/Work")).mode, ViewMode::list); // the later one
    EXPECT_EQ(d.view_state->folders.at(path_key("/Caps")).mode, ViewMode::details);
}

TEST(MacFolderViews, SettingsOfOneFolder) {
    auto dictionary = [](std::string_view members) {
        return *read_plist(plist(members));
    };
    auto text = [](const json::JsonValue& value) { return *json::to_json_compact(value); };
    const PlistValue modes = dictionary("<key>/a</key><string>tiles</string><key>/b</key><string>Tiles</string>");
    EXPECT_EQ(text(mac_folder_view_settings(&modes, nullptr, nullptr, "/a")),
              R"({"mode":"icons","sortKey":"name","ascending":true,"tileSize":150.0})");
    EXPECT_EQ(text(mac_folder_view_settings(&modes, nullptr, nullptr, "/b")),
              R"({"mode":"details","sortKey":"name","ascending":true,"tileSize":150.0})");
    const PlistValue sizes = dictionary("<key>/r</key><real>64.5</real><key>/i</key><integer>200</integer>"
                                        "<key>/big</key><integer>18446744073709551615</integer>");
    const PlistValue sorts = dictionary("<key>/s</key><array><string>x</string><dict><key>column</key>"
                                        "<string>path</string></dict><dict><key>column</key><string>size</string>"
                                        "<key>direction</key><string>desc</string></dict></array>");
    EXPECT_EQ(text(mac_folder_view_settings(nullptr, &sizes, &sorts, "/r")),
              R"({"mode":"details","sortKey":"name","ascending":true,"tileSize":64.5})");
    EXPECT_EQ(text(mac_folder_view_settings(nullptr, &sizes, nullptr, "/i")),
              R"({"mode":"details","sortKey":"name","ascending":true,"tileSize":200.0})");
    EXPECT_EQ(text(mac_folder_view_settings(nullptr, &sizes, nullptr, "/big")),
              R"({"mode":"details","sortKey":"name","ascending":true,"tileSize":150.0})");
    EXPECT_EQ(text(mac_folder_view_settings(nullptr, nullptr, &sorts, "/s")),
              R"({"mode":"details","sortKey":"size","ascending":false,"tileSize":150.0})");
}

TEST(MacHotkeys, KeyCodesAndModifiers) {
    struct Case {
        std::uint32_t code;
        std::uint32_t modifiers;
        std::string expected; // the settings text, or the failure
    };
    const Case cases[] = {
        {49, 256, "super+space"},
        {0, 6912, "control+alt+shift+super+a"},
        {0, 256 | 1024, "super+a"},
        {10, 256, "옮길 수 없는 키 코드 10"},
        {127, 256, "옮길 수 없는 키 코드 127"},
        {200, 256, "옮길 수 없는 키 코드 200"},
        {122, 0, "단축키로 쓸 수 없는 조합 f1"},
        {126, 4096, "control+up"},
    };
    for (const Case& c : cases) {
        auto combination = mac_key_combination(c.code, c.modifiers);
        EXPECT_EQ(combination ? combination->to_text() : combination.error(), c.expected) << c.code;
    }
    std::size_t named = 0;
    for (std::uint32_t code = 0; code < 300; ++code) named += mac_key_name(code).has_value();
    EXPECT_EQ(named, 78u);
}

TEST(MacSavedWorkspaces, AcceptsOnlyCompleteRecords) {
    auto read = [](std::string_view text) { return legacy_workspace_from_saved(*json::parse_json_value(text)); };
    const std::string peers = R"("peers": ["file:///p1", "file:///p2", "file:///p3"], "modes": ["list", "icons", "details"],
                                 "filters": ["", "*.txt", ""])";
    auto with = [&](std::string_view members) { return "{" + std::string(members) + ", " + peers + "}"; };
    auto ok = read(with(R"("name": "W", "tabs": ["file:///a%20b", "file://localhost/c"], "activeIndex": 7, "layout": "grid")"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (LegacyWorkspace{"", "W", {"/a b", "/c"}, 7, "grid", std::nullopt,
                                    {{"/p1", "list", ""}, {"/p2", "icons", "*.txt"}, {"/p3", "details", ""}},
                                    std::nullopt, false, false}));
    EXPECT_TRUE(read(R"(["i", " W ", ["file:///a"], 0, "single", ["file:///1", "file:///2", "file:///3"],
                       ["a", "b", "c"], ["", "", ""]])"));
    const std::string rejected[] = {
        with(R"("tabs": ["file:///a"], "activeIndex": 0, "layout": "single")"),
        with(R"("name": "W", "tabs": [], "activeIndex": 0, "layout": "single")"),
        with(R"("name": "W", "tabs": ["https://x/a"], "activeIndex": 0, "layout": "single")"),
        with(R"("name": "W", "tabs": ["file:///a"], "activeIndex": -1, "layout": "single")"),
        with(R"("name": null, "tabs": ["file:///a"], "activeIndex": 0, "layout": "single")"),
        R"({"name": "W", "tabs": ["file:///a"], "activeIndex": 0, "layout": "single", "peers": ["file:///1", "file:///2"],
            "modes": ["a", "b"], "filters": ["", ""]})",
        R"(["i", "W", ["file:///a"], 0, "single", [], [], [], 9])",
        R"("W")",
    };
    for (const std::string& text : rejected) EXPECT_FALSE(read(text)) << text;
}

TEST(MacHistory, ReadsUsesSearchesAndHiddenSuggestions) {
    auto history = parse_mac_history(R"({"uses": {"app": {"count": 2, "last": 0, "queries": {"a": 1}},
                                                   "file": {}, "app": {"count": 5}},
                                         "searches": [{"text": "x", "contentHistory": true}],
                                         "hiddenSuggestions": ["b", "a", "b"], "other": 1})");
    ASSERT_TRUE(history) << history.error().text();
    EXPECT_EQ(history->version, 1u);
    EXPECT_EQ(history->uses.at("app").count, 5u);
    EXPECT_EQ(history->uses.at("file").last, -62135769600.0);
    EXPECT_EQ(history->searches, (std::vector<Search>{{"x", true}}));
    EXPECT_EQ(history->hidden_suggestions, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(parse_mac_history(R"({"uses": {"k": {"last": 0}}})")->uses.at("k").last, 978307200.0);
    std::string many = R"({"searches": [)";
    for (int i = 0; i < 25; ++i) many += std::string(i ? "," : "") + R"({"text": "s", "contentHistory": false})";
    EXPECT_EQ(parse_mac_history(many + "]}")->searches.size(), 20u);
    EXPECT_TRUE(parse_mac_history(R"({"searches": null})")->searches.empty());
    EXPECT_EQ(parse_mac_history(R"({"searches":[{"text":"t"}]})").error().text().substr(0, 30),
              "missing field `contentHistory`");
    EXPECT_EQ(parse_mac_history(R"({"searches":[{"text":"t","content":true}]})")->searches,
              (std::vector<Search>{{"t", true}}));
    EXPECT_EQ(parse_mac_history("{}").value(), History{});
    EXPECT_EQ(parse_mac_history(R"({"uses": {}, "uses": {}})").error().text(), "duplicate field `uses` at line 1 column 14");
    EXPECT_FALSE(parse_mac_history(R"({"uses": {"k": {"count": -1}}})"));
    EXPECT_FALSE(parse_mac_history(R"({} x)"));
}

} // namespace
} // namespace vorna::core
