#include "platform/legacy/previous_install_step.h"

#include <gtest/gtest.h>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using Item = core::PreviousInstallItem;

class PreviousInstallStep : public testing::TempFolderTest {
protected:
    std::vector<std::string> lines;
    LogLine log = [this](std::string_view line) { lines.emplace_back(line); };
    std::filesystem::path data() const { return temp / "data"; }
    std::filesystem::path profile() const { return temp / "profile"; }
    PreviousInstallEnvironment with_profile() const { return {true, profile().string()}; }
    void sqlite(const std::string& sql) {
        std::filesystem::create_directories(profile() / "content-search");
        auto run = testing::run_child({"sqlite3", (profile() / "content-search/desktop-index-v1.sqlite").string(), sql});
        ASSERT_EQ(run.exit_code, 0) << run.err;
    }
};

TEST_F(PreviousInstallStep, ReadsTheProfileOnceAndLogsWhatItDid) {
    EXPECT_FALSE(run_previous_install_import(data(), {true, ""}, log));
    EXPECT_FALSE(run_previous_install_import(data(), {true, std::nullopt}, log));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(std::filesystem::exists(data()));

    temp.write_file("profile/native-quick-links.json", R"([{"Id": "Q", "Name": "Docs", "Target": "/docs"}])");
    temp.make_folder("profile/sidebar-favorites.json"); // there, but not a file that reads
    sqlite("CREATE TABLE configuration(id INTEGER, settings TEXT);"
           R"(INSERT INTO configuration VALUES (1, '{"roots": [{"path": "/r"}], "excluded": ["/r/cache", "*.tmp"]}');)");
    const std::string before = testing::read_file(profile() / "native-quick-links.json") +
                               testing::read_file(profile() / "content-search/desktop-index-v1.sqlite");
    auto report = run_previous_install_import(data(), with_profile(), log);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (core::PreviousInstallReport{1, 0, 1, 1, false, {}}));
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines[0].starts_with("previous install: " + (profile() / "sidebar-favorites.json").string() +
                                     " unreadable: "));
    EXPECT_EQ(lines[1], "previous install: read " + (profile() / "native-quick-links.json").string());
    EXPECT_EQ(lines[2], "previous install: read " + (profile() / "content-search/desktop-index-v1.sqlite").string());
    EXPECT_EQ(lines[3], "previous install: could not read Favorites, will retry at the next start");
    EXPECT_EQ(lines[4], "previous install: quick_links=1 favorites=0 index_folders=1 excluded=1 fda_asked=false kept=[]");
    EXPECT_EQ(core::pending_previous_install_items(data()), std::vector<Item>{Item::favorites});
    EXPECT_EQ(testing::read_file(profile() / "native-quick-links.json") +
                  testing::read_file(profile() / "content-search/desktop-index-v1.sqlite"),
              before);

    // Readable now: applied once, at the next start.
    std::filesystem::remove(profile() / "sidebar-favorites.json");
    temp.write_file("profile/sidebar-favorites.json", R"(["/f"])");
    lines.clear();
    report = run_previous_install_import(data(), with_profile(), log);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->favorites, 1u);
    EXPECT_TRUE(core::pending_previous_install_items(data()).empty());
    EXPECT_FALSE(run_previous_install_import(data(), with_profile(), log));
}

TEST_F(PreviousInstallStep, IndexSourcesAndWithheldItems) {
    const std::vector<Item> index{Item::index};
    sqlite("CREATE TABLE other(x);");
    temp.write_file("profile/content-search/index-settings-v1.json", R"({"Roots": ["/from/json"]})");
    auto source = read_previous_install(profile(), index, log);
    EXPECT_EQ(source.index_roots, std::vector<std::string>{"/from/json"});
    EXPECT_TRUE(source.unreadable.empty());

    sqlite("CREATE TABLE configuration(id INTEGER, settings TEXT);"
           R"(INSERT INTO configuration VALUES (1, '{"Roots": "no", "Excluded": []}');)");
    source = read_previous_install(profile(), index, log);
    EXPECT_EQ(source.unreadable, index);
    EXPECT_TRUE(lines.back().ends_with(" unreadable: incomplete index settings")) << lines.back();

    temp.write_file("profile/content-search/desktop-index-v1.sqlite", "not a database");
    source = read_previous_install(profile(), index, log);
    EXPECT_EQ(source.unreadable, index);
    EXPECT_TRUE(source.index_roots.empty()); // no fallback once the database is there
    EXPECT_TRUE(read_previous_install(temp / "missing", index, log).read_sources.empty());

    // The legacy import's attempt failed the index: the item waits for it.
    temp.write_file("data/migration/legacy-import-attempt.json",
                    R"({"format": 1, "source": "windows", "location": "", "time": 0, "complete": false,
                        "items": [{"item": "indexLive", "state": "failed", "reason": "r"}]})");
    auto report = run_previous_install_import(data(), {false, std::nullopt}, log);
    ASSERT_TRUE(report);
    EXPECT_EQ(core::pending_previous_install_items(data()), index);
    temp.write_file("data/migration/legacy-import.json", "{}");
    EXPECT_TRUE(run_previous_install_import(data(), {false, std::nullopt}, log));
    EXPECT_TRUE(core::pending_previous_install_items(data()).empty());
}

TEST_F(PreviousInstallStep, AMarkerThatCannotBeSavedIsLoggedAndRetried) {
    std::filesystem::create_directories(data() / "previous-install.json" / "in-the-way");
    temp.write_file("profile/native-quick-links.json", R"([{"id": "1", "name": "n", "target": "/t"}])");
    EXPECT_FALSE(run_previous_install_import(data(), with_profile(), log));
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("previous install: not saved, will retry at the next start: ")) << lines.back();
    EXPECT_EQ(core::pending_previous_install_items(data()).size(), 4u);
}

} // namespace
} // namespace vorna::platform
