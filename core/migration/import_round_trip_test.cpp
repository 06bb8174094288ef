// Each earlier application's data goes through the whole import and comes
// out confirmed by the check, section by section.
#include <gtest/gtest.h>

#include "core/migration/import_check.h"
#include "core/migration/import_lines.h"
#include "core/migration/legacy_import.h"
#include "core/migration/mac_import.h"
#include "core/migration/windows_import.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

// The checks that did not pass, as "section: label".
std::vector<std::string> unconfirmed(const std::vector<ImportCheck>& checks) {
    std::vector<std::string> out;
    for (const ImportCheck& check : checks)
        if (!check.ok) out.push_back(std::string(snapshot_section_name(check.section)) + ": " + check.label);
    return out;
}

// Base64 of a text, for <data> values; plistutil turns them into binary data.
std::string data_value(std::string_view text) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(text[i]) << 16;
        if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
        if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < text.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < text.size() ? alphabet[n & 63] : '=';
    }
    return "<data>" + out + "</data>";
}

TEST(ImportRoundTrip, MacPreferencesInTheBinaryForm) {
    testing::TempFolder temp;
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>launcherKey</key>)" + data_value(R"({"modifiers": 256, "code": 49})") + R"(
<key>browserHotkeyEnabled</key><false/>
<key>launcherResultCategories</key><array><string>apps</string><string>files</string></array>
<key>launcherHistory</key>)" + data_value(R"({"uses": {"app:notes": {"count": 3, "last": 10}},
                                             "searches": [{"text": "budget", "contentHistory": false}]})") + R"(
<key>launcherQuickLinks</key>)" + data_value(R"([{"id": "q1", "name": "Docs", "target": "/docs"}])") + R"(
<key>pins</key><array><string>/data/</string></array>
<key>sidebarWidth</key><real>240</real>
<key>shortcutProfile</key><string>mac</string>
<key>shortcutOverrides</key><dict><key>mac.newTab</key><string>cmd+t</string></dict>
<key>folderViews</key><dict><key>/home/u/Pictures</key><string>thumbnails</string></dict>
<key>addedFinderTags</key><array><string>Red</string><string>Work</string></array>
<key>contentExcludedPaths</key><array><string>/home/u/tmp</string><string>*.log</string></array>
<key>contentLiveIndex</key><false/>
<key>savedWorkspacesV1</key>)" + data_value(R"([{"name": "Work", "tabs": ["file:///home/u/a"], "activeIndex": 0,
    "layout": "columns2", "peers": ["file:///home/u/b", "file:///x", "file:///y"], "modes": ["list", "", ""],
    "filters": ["", "", ""]}])") + R"(
<key>fileShelfV1</key>)" + data_value(R"(["file:///home/u/shelf%20item"])") + R"(
<key>remoteServerAddresses</key><array><string>smb://nas/share</string></array>
</dict></plist>)";
    const auto in = temp.write_file("prefs.xml", xml);
    const auto binary = temp / "net.quorvantelis.vorna.plist";
    auto converted = testing::run_child({"plistutil", "-i", in.string(), "-o", binary.string(), "-f", "bin"});
    ASSERT_EQ(converted.exit_code, 0) << converted.err;
    const std::string bytes = testing::read_file(binary);
    ASSERT_TRUE(bytes.starts_with("bplist00"));

    auto data = import_mac_preferences(bytes, "/home/u", binary.string());
    ASSERT_TRUE(data) << data.error();
    EXPECT_TRUE(data->failures.empty()) << data->failures.front().text;
    const auto folder = temp / "data";
    const Report report = import_legacy_data(folder, *data, 1);
    EXPECT_TRUE(report.complete) << join_import_names(report);
    EXPECT_EQ(join_import_names(report).substr(0, 30), "legacy import from Mac " + binary.string().substr(0, 7));
    const auto checks = verify_legacy_import(*data, report, folder);
    EXPECT_EQ(checks.size(), 17u - 2u) << join_import_names(report); // no content shortcut; tags in place
    EXPECT_TRUE(unconfirmed(checks).empty()) << ::testing::PrintToString(unconfirmed(checks));

    // A second start changes nothing.
    const Report again = import_legacy_data(folder, *data, 2);
    EXPECT_TRUE(again.complete);
    EXPECT_TRUE(verify_legacy_import(*data, again, folder).empty());
}

TEST(ImportRoundTrip, WindowsProfileFolder) {
    testing::TempFolder temp;
    const auto profile = temp.make_folder("profile");
    temp.write_file("profile/native-launcher-settings.json",
                    R"({"shortcuts": {"all": "alt+space", "content": "ctrl+shift+f"}, "disabled": ["browser"]})");
    temp.write_file("profile/native-search-preferences.json",
                    R"({"categories": {"app": false}, "searches": ["invoice", "plan"]})");
    temp.write_file("profile/native-quick-links.json", R"([{"Id": "1", "Name": "Home", "Target": "C:\\Users\\u"}])");
    temp.write_file("profile/sidebar-favorites.json", R"(["C:\\Users\\u\\Documents", "c:\\users\\u\\documents"])");
    temp.write_file("profile/native-browser-shortcuts.json",
                    R"({"profile": "custom", "base": "windows", "custom": {"refresh": "Ctrl+R"}})");
    temp.write_file("profile/file-tags.json", R"([["C:\\Users\\u\\a.txt", ["red", "name:Project"]]])");
    temp.write_file("profile/native-workspaces.json",
                    R"([{"Id": "w", "Name": "Work", "Tabs": ["C:\\a"], "Layout": 1, "Peers": [{"Path": "D:\\b"}]}])");
    temp.write_file("profile/native-file-shelf.json", R"(["C:\\shelf.txt"])");
    temp.write_file("profile/native-recent-servers.json", R"(["smb://nas/x", "smb://nas/x"])");
    temp.write_file("profile/content-search/index-settings-v1.json",
                    R"({"roots": [{"path": "C:\\Docs"}], "excluded": ["C:\\Docs\\tmp", "*.bak"], "live": true})");

    const LegacyData data = import_windows_profile(profile, std::nullopt);
    EXPECT_TRUE(data.failures.empty()) << data.failures.front().text;
    const auto folder = temp / "data";
    const Report report = import_legacy_data(folder, data, 1);
    EXPECT_TRUE(report.complete) << join_import_names(report);
    EXPECT_EQ(report.source, ImportSource::windows);
    const auto checks = verify_legacy_import(data, report, folder);
    EXPECT_EQ(checks.size(), 14u) << join_import_names(report); // no sidebar, view state or used tags
    EXPECT_TRUE(unconfirmed(checks).empty()) << ::testing::PrintToString(unconfirmed(checks));
    EXPECT_TRUE(verify_legacy_import(data, import_legacy_data(folder, data, 2), folder).empty());
}

} // namespace
} // namespace vorna::core
