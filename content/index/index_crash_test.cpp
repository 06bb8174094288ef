// A writer killed with SIGKILL at random points in the middle of its batches
// leaves an index that is intact and holds every batch whole or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <sqlite3.h>

#include "content/index/content_index.h"
#include "content/index/match_instances.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

constexpr int files_per_batch = 25;

std::string batch_path(int batch, int file) {
    return "/crash/b" + std::to_string(batch) + "/f" + std::to_string(file);
}

// Writes batch after batch, each in one transaction, for ever; tells the
// parent once the first batch is in, so every kill falls among later batches.
[[noreturn]] void write_batches(const std::string& base, int first_batch, int ready_fd) {
    auto index = open_content_index(base);
    if (!index) ::_exit(3);
    const std::atomic<bool> stopped{false};
    for (int batch = first_batch;; ++batch) {
        auto written = (*index)->with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<bool> {
            for (int f = 0; f < files_per_batch; ++f) {
                const std::string text = "batch " + std::to_string(batch) + " file " + std::to_string(f) +
                                         " holds some words to index, 한국어 문장도 조금.";
                if (auto r = txn.insert_file(batch_path(batch, f), f, text, batch); !r) {
                    return std::unexpected(r.error());
                }
            }
            return true;
        });
        if (!written) ::_exit(4);
        if (batch == first_batch) (void)!::write(ready_fd, "x", 1);
    }
}

TEST(IndexCrash, KilledWritersLeaveWholeBatchesAndAnIntactIndex) {
    testing::TempFolder temp;
    const std::string base = (temp / "explorer").string();
    std::mt19937 random(52);
    int next_batch = 0;
    for (int kill = 0; kill < 50; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        // No connection is open in this process while the child runs, so the
        // child's locks are its own.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            write_batches(base, next_batch, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(20'000 + random() % 200'000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << WEXITSTATUS(status);

        auto index = open_content_index(base);
        ASSERT_TRUE(index) << index.error().display_text();
        (*index)->with_connection([&](Connection& db) {
            auto integrity = query_row<std::string>(db, "PRAGMA integrity_check", {},
                                                    [](const Statement& row) { return row.column_text(0); });
            EXPECT_EQ(integrity.value(), "ok");
            auto fts = execute(db, "INSERT INTO gram(gram) VALUES('integrity-check')");
            EXPECT_TRUE(fts) << fts.error().display_text();
            std::map<std::int64_t, std::int64_t> per_batch;
            auto walked = for_each_row(db, "SELECT modified, COUNT(*) FROM file GROUP BY modified", {},
                                       [&](const Statement& row) -> IndexResult<void> {
                                           per_batch[static_cast<std::int64_t>(*row.column_double(0))] =
                                               *row.column_int(1);
                                           return {};
                                       });
            ASSERT_TRUE(walked);
            for (const auto& [batch, files] : per_batch) EXPECT_EQ(files, files_per_batch) << "batch " << batch;
            for (const char* table : {"body", "gram"}) {
                auto rows = query_row<std::int64_t>(db, std::string("SELECT COUNT(*) FROM ") + table, {},
                                                    [](const Statement& row) { return row.column_int(0); });
                EXPECT_EQ(*rows, static_cast<std::int64_t>(per_batch.size()) * files_per_batch) << table;
            }
            next_batch = per_batch.empty() ? next_batch : static_cast<int>(per_batch.rbegin()->first) + 1;
        });
        if (HasFailure()) return;
    }
    // Every round got at least its first batch in before the kill.
    EXPECT_GE(next_batch, 50);
    RecordProperty("batches", next_batch);
}

// An index made before the suffix table, opened by a process killed at
// random points while it fills the table in the background: every text has
// its row once or not yet, and a later open finishes the fill.
TEST(IndexCrash, AFillKilledMidwayLeavesEachTextOnceAndAnotherOpenFinishesIt) {
    testing::TempFolder temp;
    const std::string base = (temp / "explorer").string();
    constexpr int texts = 2000;
    {
        auto index = open_content_index(base);
        ASSERT_TRUE(index) << index.error().display_text();
        const std::atomic<bool> stopped{false};
        auto written = (*index)->with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<bool> {
            for (int f = 0; f < texts; ++f) {
                const std::string text = "file " + std::to_string(f) + " budget budget 예산 보고서";
                if (auto r = txn.insert_file(batch_path(0, f), f, text, 0); !r) return std::unexpected(r.error());
            }
            return true;
        });
        ASSERT_TRUE(written) << written.error().display_text();
        (*index)->with_connection([](Connection& db) {
            ASSERT_TRUE(execute(db, "DROP TABLE suffix"));
            ASSERT_TRUE(execute(db, "DELETE FROM meta WHERE key = 'suffix-rows'"));
        });
    }
    // Each filled text holds "budget" twice, and the mark comes with the last row.
    const auto check = [&](Connection& db) -> std::int64_t {
        EXPECT_TRUE(execute(db, "INSERT INTO suffix(suffix) VALUES('integrity-check')"));
        std::int64_t filled = 0;
        auto walked = for_each_row(db, "SELECT match_instances(suffix) FROM suffix WHERE suffix MATCH '\"budget\" *'",
                                   {}, [&](const Statement& row) -> IndexResult<void> {
                                       EXPECT_EQ(*row.column_int(0), 2);
                                       ++filled;
                                       return {};
                                   });
        EXPECT_TRUE(walked);
        auto marked = query_row<std::int64_t>(db, "SELECT COUNT(*) FROM meta WHERE key = 'suffix-rows'", {},
                                              [](const Statement& row) { return row.column_int(0); });
        EXPECT_EQ(*marked, filled == texts ? 1 : 0) << filled << " filled";
        return filled;
    };
    std::mt19937 random(74);
    std::int64_t filled = 0;
    for (int kill = 0; kill < 20 && filled < texts; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            auto index = open_content_index(base);
            if (!index) ::_exit(3);
            (void)!::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30'000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);

        // A bare connection, so that the check reads the file as the child
        // left it (open_content_index would go on filling).
        auto connection = Connection::open(base + "/content-index/index.sqlite3", SQLITE_OPEN_READWRITE);
        ASSERT_TRUE(connection);
        ASSERT_TRUE(register_match_instances(*connection));
        const std::int64_t now = check(*connection);
        EXPECT_GE(now, filled) << "rows once filled stay";
        filled = now;
        if (HasFailure()) return;
    }
    auto index = open_content_index(base);
    ASSERT_TRUE(index) << index.error().display_text();
    auto finished = (*index)->fill_suffix_rows();
    ASSERT_TRUE(finished && *finished);
    (*index)->with_connection([&](Connection& db) { EXPECT_EQ(check(db), texts); });
    RecordProperty("filled before the last open", static_cast<int>(filled));
}

}  // namespace
}  // namespace vorna::content
