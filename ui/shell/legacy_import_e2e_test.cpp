// The real program takes over an earlier application's profile and a
// previous install's at its first start, before its window, and leaves
// everything as it is at the next one.
#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "content/sqlite/connection.h"
#include "test_support/child_process.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(ExplorerOnX11, AFirstStartTakesOverAnEarlierProfileAndAPreviousInstallAndASecondChangesNothing) {
    const auto profile = temp / "earlier";
    temp.write_file("earlier/native-quick-links.json", R"([{"Id": "1", "Name": "Docs", "Target": "/docs"}])");
    temp.write_file("earlier/sidebar-favorites.json", R"(["/home/u/projects"])");
    temp.write_file("earlier/native-recent-servers.json", R"(["smb://nas/share"])");
    // The earlier application is still running: its index has a commit in
    // the log that it has not merged yet.
    const auto database = profile / "content-search/desktop-index-v1.sqlite";
    std::filesystem::create_directories(database.parent_path());
    auto writer = content::Connection::open(database.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->execute_batch(
        "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
        "CREATE TABLE configuration(id INTEGER, settings TEXT); "
        R"(INSERT INTO configuration VALUES (1, '{"Roots": ["/home/u/docs"], "Excluded": ["*.bak"], "Live": false}');)"));
    const std::string index_before = read_text(database) + read_text(database.string() + "-wal");

    // A previous install's profile as well, with a link of its own.
    temp.write_file("previous/native-quick-links.json", R"([{"id": "p1", "name": "Music", "target": "/music"}])");
    const std::vector<std::string> source{"VORNA_LEGACY_SOURCE=" + profile.string(),
                                          "VORNA_LEGACY_PROFILE=" + (temp / "previous").string()};
    {
        RunningChild program = launch({start.string()}, source);
        ASSERT_TRUE(window_of(program.pid())) << output();
        ::kill(program.pid(), SIGTERM);
        EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    }
    const auto data = temp / "data";
    EXPECT_NE(read_text(log_file()).find("[instance] legacy import from Windows " + profile.string() +
                                         " complete=true: QuickLinks=imported 1, Favorites=imported 1, "
                                         "ExplorerShortcuts=imported 1, Index=imported 2, RecentServers=imported 1, "
                                         "IndexLive=saved 1\n"),
              std::string::npos)
        << read_text(log_file());
    EXPECT_NE(read_text(log_file()).find("[instance] previous install: quick_links=1 favorites=0 index_folders=0 "
                                         "excluded=0 fda_asked=false kept=[Favorites]\n"),
              std::string::npos)
        << read_text(log_file());
    const std::string links = read_text(data / "quicklinks.json");
    EXPECT_NE(links.find("\"target\": \"/docs\""), std::string::npos);
    EXPECT_NE(links.find("\"target\": \"/music\""), std::string::npos);
    EXPECT_NE(read_text(data / "explorer/index-settings.json").find("\"live\": false"), std::string::npos);
    EXPECT_EQ(read_text(data / "explorer/recent-servers.json"), "[\n  \"smb://nas/share\"\n]");
    EXPECT_EQ(read_text(database) + read_text(database.string() + "-wal"), index_before);
    const std::string favorites = read_text(data / "explorer/favorites.json");

    {
        RunningChild program = launch({start.string()}, source);
        ASSERT_TRUE(window_of(program.pid())) << output();
        ::kill(program.pid(), SIGTERM);
        EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    }
    EXPECT_EQ(count_of(read_text(log_file()), "legacy import from"), 1u) << read_text(log_file());
    EXPECT_EQ(count_of(read_text(log_file()), "previous install: quick_links="), 1u) << read_text(log_file());
    EXPECT_EQ(read_text(data / "quicklinks.json"), links);
    EXPECT_EQ(read_text(data / "explorer/favorites.json"), favorites);
}

} // namespace
} // namespace vorna::ui
