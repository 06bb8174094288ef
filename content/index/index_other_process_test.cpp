// What another process holding the index does to this one: a writer makes
// BEGIN IMMEDIATE wait and fail, a reader keeps the purge outstanding.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>

#include "content/index/bigrams.h"
#include "content/index/content_index.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

extern char** environ;

namespace vorna::content {
namespace {

namespace fs = std::filesystem;

// The sqlite3 tool in a process of its own, fed statements on its standard
// input, holding whatever transaction they open until it is killed. (A forked
// copy of this process would share SQLite's record of this process's locks and
// so not lock anything for real.)
class OtherProcess {
public:
    // statements end with a SELECT whose row tells that they have run.
    OtherProcess(const std::string& database, const std::string& statements) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const char* argv[] = {"sqlite3", database.c_str(), nullptr};
        const int spawned = ::posix_spawnp(&pid_, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        if (spawned != 0) {
            pid_ = -1;
            ::close(out[0]);
            return;
        }
        const std::string text = statements + "\n";
        (void)!::write(input_, text.data(), text.size());
        char byte = 0;
        started_ = ::read(out[0], &byte, 1) == 1;
        ::close(out[0]);
    }
    ~OtherProcess() { stop(); }
    bool started() const { return started_; }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) ::close(input_);
        pid_ = -1;
        input_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    bool started_ = false;
};

class OtherProcessTest : public testing::TempFolderTest {
protected:
    std::string base() const { return (temp / "explorer").string(); }
    std::string database() const { return base() + "/content-index/index.sqlite3"; }
    SharedContentIndex open() {
        auto index = open_content_index(base());
        EXPECT_TRUE(index) << index.error().display_text();
        return index ? *index : nullptr;
    }
    const std::atomic<bool> stopped{false};
};

constexpr std::string_view secret = "Quixotry zephyrs vex jumbling kwazy";

bool files_hold(const std::string& database, std::string_view needle) {
    for (const std::string& name : {database, database + "-wal"}) {
        if (testing::read_file(name).find(needle) != std::string::npos) return true;
    }
    return false;
}

TEST_F(OtherProcessTest, APurgeLeavesNoRemovedTextInTheFiles) {
    auto index = open();
    ASSERT_TRUE(index);
    for (int i = 0; i < 20; ++i) {
        const std::string text = i == 7 ? std::string(secret) : "ordinary text number " + std::to_string(i);
        ASSERT_TRUE(index->with_write_txn_store(stopped, "/docs/f" + std::to_string(i), std::nullopt, 2, {1, 1},
                                                StoreRequest{.text = text})
                        .value());
    }
    const std::string grams = grams_text(secret);
    ASSERT_TRUE(files_hold(database(), secret));
    ASSERT_TRUE(files_hold(database(), grams));

    ASSERT_TRUE(index->with_write_txn(stopped, [](IndexTxn& txn) { return txn.remove_file("/docs/f7"); }).value());
    auto purged = index->mark_purge_pending();
    ASSERT_TRUE(purged) << purged.error().display_text();
    EXPECT_EQ(*index->meta_value("purge_pending"), std::nullopt);
    EXPECT_EQ(fs::file_size(database() + "-wal"), 0u);
    EXPECT_FALSE(files_hold(database(), secret));
    EXPECT_FALSE(files_hold(database(), grams));
    EXPECT_EQ(*count_indexed_files_under(*index, "/docs"), 19);
}

TEST_F(OtherProcessTest, AReaderElsewhereKeepsThePurgeOutstandingUntilItEnds) {
    auto index = open();
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->set_meta("x", "y"));
    OtherProcess reader(database(), "BEGIN; SELECT COUNT(*) FROM file;");
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(index->set_meta("x", "z"));  // a log the reader's snapshot pins

    auto busy = index->mark_purge_pending();
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().display_text(), purge_busy);
    EXPECT_EQ(busy.error().primary_code, SQLITE_BUSY);
    const auto token = *index->meta_value("purge_pending");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 32u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);

    // The quiet retry does not wait and restores the timeout.
    EXPECT_FALSE(index->purge_if_pending());
    index->with_connection([](Connection& db) {
        auto timeout = query_row<std::int64_t>(db, "PRAGMA busy_timeout", {},
                                               [](const Statement& row) { return row.column_int(0); });
        EXPECT_EQ(*timeout, index_busy_timeout_ms);
    });
    // Opening meanwhile still succeeds and keeps the key.
    index.reset();
    index = open();
    ASSERT_TRUE(index);
    EXPECT_EQ(*index->meta_value("purge_pending"), token);

    reader.stop();
    EXPECT_TRUE(index->purge_if_pending());
    EXPECT_EQ(*index->meta_value("purge_pending"), std::nullopt);
    EXPECT_EQ(fs::file_size(database() + "-wal"), 0u);
    EXPECT_TRUE(index->purge_if_pending());  // nothing left: a quiet success
}

TEST_F(OtherProcessTest, ABusyWriterElsewhereMakesBeginImmediateFailAfterTheTimeout) {
    auto index = open();
    ASSERT_TRUE(index);
    OtherProcess writer(database(), "BEGIN IMMEDIATE; SELECT 1;");
    ASSERT_TRUE(writer.started());
    const auto start = std::chrono::steady_clock::now();
    auto busy = index->with_write_txn_store(stopped, "/a", std::nullopt, 2, {1, 1}, StoreRequest{});
    const auto waited = std::chrono::steady_clock::now() - start;
    writer.stop();
    ASSERT_FALSE(busy);
    EXPECT_TRUE(busy.error().is_busy()) << busy.error().display_text();
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    // The lock is gone with the other process.
    EXPECT_TRUE(index->with_write_txn_store(stopped, "/a", std::nullopt, 2, {1, 1}, StoreRequest{}).value());
}

// The open checks the side files again while its connection is open; that
// check must not release the connection's locks (closing any descriptor of a
// file drops all of a process's record locks on it), or another program could
// take the database as unused and switch it out of WAL under us.
TEST_F(OtherProcessTest, TheOpenKeepsItsLocksOnTheDatabase) {
    auto index = open();
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->set_meta("k", "v"));
    const auto result =
        testing::run_child({"sqlite3", "-cmd", ".timeout 100", database(), "PRAGMA journal_mode=DELETE;"});
    EXPECT_TRUE(fs::exists(database() + "-wal"));
    EXPECT_EQ(result.out.find("delete"), std::string::npos) << result.out << result.err;
    EXPECT_EQ(*index->meta_value("k"), std::optional<std::string>("v"));
}

}  // namespace
}  // namespace vorna::content
