#include "platform/legacy/legacy_import.h"

#include <gtest/gtest.h>

#include "core/migration/import_lines.h"
#include "core/migration/legacy_snapshot.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using S = core::SnapshotSection;

std::string prefs(std::string_view members) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + std::string(members) +
           "</dict></plist>";
}

class LegacyImportStep : public testing::TempFolderTest {
protected:
    std::vector<std::string> lines;
    LogLine log = [this](std::string_view line) { lines.emplace_back(line); };
    std::filesystem::path data() const { return temp / "data"; }
    LegacyImportEnvironment from(const std::filesystem::path& source) const {
        return {std::nullopt, source.string(), "/home/u"};
    }
};

TEST(LegacyImportSwitch, OnlyTheThreeWordsSwitchItOff) {
    for (std::string_view off : {"0", "off", "false", " off ", "\tfalse\n"}) EXPECT_TRUE(legacy_import_switched_off(off));
    for (std::string_view on : {"OFF", "no", "disabled", "", "1", "offf"}) EXPECT_FALSE(legacy_import_switched_off(on));
    EXPECT_FALSE(legacy_import_switched_off(std::nullopt));
}

TEST_F(LegacyImportStep, ReadsTheSourceOnceAndLogsTheReport) {
    const auto source = temp.make_folder("source");
    temp.write_file("source/net.quorvantelis.vorna.plist", prefs("<key>pins</key><array><string>/r</string></array>"));
    temp.write_file("source/net.quorvantelis.vorna.dev.plist", prefs("<key>pins</key><array><string>/d</string></array>"));
    temp.write_file("source/native-quick-links.json", R"([{"Id": "1"}])");

    LegacyImportEnvironment off = from(source);
    off.import_switch = " off ";
    EXPECT_FALSE(run_legacy_import(data(), off, log));
    EXPECT_FALSE(std::filesystem::exists(data()));

    auto report = run_legacy_import(data(), from(source), log);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->source, core::ImportSource::mac);
    EXPECT_EQ(report->location, (source / "net.quorvantelis.vorna.plist").string());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "legacy import from Mac " + (source / "net.quorvantelis.vorna.plist").string() +
                            " complete=true: Favorites=imported 5, FileTags=in place");
    EXPECT_EQ(testing::read_file(data() / "explorer/favorites.json"),
              "{\n  \"folders\": [\n    \"/Applications\",\n    \"/home/u/Desktop\",\n    \"/home/u/Documents\",\n"
              "    \"/home/u/Downloads\",\n    \"/r\"\n  ]\n}");
    EXPECT_FALSE(std::filesystem::exists(data() / "quicklinks.json"));

    // Once recorded, a second start imports nothing.
    lines.clear();
    EXPECT_FALSE(run_legacy_import(data(), from(source), log));
    EXPECT_TRUE(lines.empty());
}

TEST_F(LegacyImportStep, WithoutASourceOnlyPendingSectionsAreAdopted) {
    EXPECT_FALSE(run_legacy_import(data(), {}, log));
    temp.write_file("data/migration/legacy-import.json", "{}");
    temp.write_file("data/migration/legacy-snapshot.json",
                    R"({"format": 1, "source": "mac", "location": "/p", "fileShelf": ["/s"]})");
    EXPECT_FALSE(run_legacy_import(data(), {}, log));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(legacy snapshot FileShelf: Imported { count: 1, target: "explorer/shelf.json" })"}));
    EXPECT_TRUE(std::filesystem::exists(data() / "explorer/shelf.json"));
}

TEST_F(LegacyImportStep, FoldersFilesAndUnreadableIndexes) {
    temp.write_file("plain-file", "x");
    EXPECT_FALSE(legacy_source_from_folder(temp / "plain-file", std::nullopt, log));
    EXPECT_FALSE(legacy_source_from_folder(temp / "missing", std::nullopt, log));

    const auto windows = temp.make_folder("windows");
    temp.write_file("windows/sidebar-favorites.json", R"(["C:\\a"])");
    auto profile = legacy_source_from_folder(windows, std::nullopt, log);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->source, core::LegacySource::windows);
    EXPECT_EQ(profile->favorites, std::vector<std::string>{"C:\\a"});
    EXPECT_TRUE(profile->failures.empty());

    temp.write_file("windows/content-search/desktop-index-v1.sqlite", "not a database at all, just text");
    temp.write_file("windows/content-search/desktop-index-v1.sqlite-wal", "pending");
    profile = legacy_source_from_folder(windows, std::nullopt, log);
    ASSERT_TRUE(profile);
    ASSERT_NE(profile->failure(S::index), nullptr);

    const auto mac = temp.make_folder("mac");
    temp.write_file("mac/net.quorvantelis.vorna.plist", "neither form");
    EXPECT_FALSE(legacy_source_from_folder(mac, std::nullopt, log));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("legacy plist unreadable: plist를 읽을 수 없음: ")) << lines[0];
    temp.write_file("mac/net.quorvantelis.vorna.plist", prefs(""));
    temp.write_file("mac/ContentSearch/vectors.sqlite3", "garbage");
    auto with_index = legacy_source_from_folder(mac, std::nullopt, log);
    ASSERT_TRUE(with_index);
    EXPECT_NE(with_index->failure(S::index), nullptr);
}

} // namespace
} // namespace vorna::platform
