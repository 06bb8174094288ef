// Opening the index, its schema upgrades, the write transaction and the
// statement rules, on real database files.
#include "content/index/content_index.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "content/index/index_location.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

namespace fs = std::filesystem;

class ContentIndexTest : public testing::TempFolderTest {
protected:
    std::string base() const { return (temp / "explorer").string(); }
    std::string database() const { return base() + "/content-index/index.sqlite3"; }

    SharedContentIndex open() {
        auto index = open_content_index(base());
        EXPECT_TRUE(index) << index.error().display_text();
        return index ? *index : nullptr;
    }

    // A plain connection of our own, as another program would have.
    Connection raw() {
        fs::create_directories(fs::path(database()).parent_path());
        auto connection = Connection::open(database(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        EXPECT_TRUE(connection);
        return std::move(*connection);
    }

    static std::int64_t count(ContentIndex& index, const std::string& sql) {
        return index.with_connection([&](Connection& db) {
            auto n = query_row<std::int64_t>(db, sql, {}, [](const Statement& row) { return row.column_int(0); });
            EXPECT_TRUE(n) << sql << ": " << n.error().display_text();
            return n ? *n : -1;
        });
    }
    static std::string text(ContentIndex& index, const std::string& sql) {
        return index.with_connection([&](Connection& db) {
            auto n = query_row<std::string>(db, sql, {}, [](const Statement& row) { return row.column_text(0); });
            EXPECT_TRUE(n) << sql << ": " << n.error().display_text();
            return n ? *n : std::string();
        });
    }
};

constexpr const char* old_schema =
    "CREATE TABLE file (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,"
    " modified REAL NOT NULL, has_text INTEGER NOT NULL);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE fragment (id INTEGER NOT NULL, kind INTEGER NOT NULL, seconds REAL NOT NULL, data BLOB NOT NULL);"
    "CREATE TABLE repage (id INTEGER PRIMARY KEY, tries INTEGER NOT NULL DEFAULT 0);";

TEST_F(ContentIndexTest, OpensAFreshIndexWithItsSettingsAndSchema) {
    auto index = open();
    ASSERT_TRUE(index);
    EXPECT_EQ(text(*index, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(count(*index, "PRAGMA secure_delete"), 1);
    EXPECT_EQ(count(*index, "PRAGMA synchronous"), 1);  // NORMAL
    EXPECT_EQ(count(*index, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('file', 'body', 'vector', 'meta',"
                            " 'fragment', 'fragment_id', 'pending', 'repage', 'gram')"),
              9);
    EXPECT_TRUE(index->with_connection([](Connection& db) { return *has_window_column(db); }));
    // A fresh index records that its texts carry page breaks.
    EXPECT_EQ(index->meta_value("pdf-pages").value(), std::optional<std::string>("1"));
    index.reset();
    EXPECT_TRUE(open());  // and opens again
}

TEST_F(ContentIndexTest, UpgradesAnOldFileOnce) {
    {
        Connection db = raw();
        ASSERT_TRUE(db.execute_batch(old_schema));
        ASSERT_TRUE(db.execute_batch(
            "INSERT INTO file VALUES (1, '/d/a.PDF', 1, 1, 1), (2, '/d/b.pdf', 1, 1, 0), (3, '/d/c.txt', 1, 1, 1),"
            " (4, '/d/e.pdf', 1, 1, 1);"
            "INSERT INTO repage VALUES (4, 2);"
            "INSERT INTO fragment VALUES (1, 1, 0, x'0000803f');"));
    }
    auto index = open();
    ASSERT_TRUE(index);
    EXPECT_EQ(count(*index, "SELECT COUNT(*) FROM fragment WHERE window IS NULL"), 1);
    EXPECT_EQ(*index->repage_under("/d"), (std::map<std::string, std::int64_t>{{"/d/a.PDF", 0}, {"/d/e.pdf", 2}}));
    // Once: rows taken out of the queue stay out at the next open.
    index->with_connection([](Connection& db) { ASSERT_TRUE(execute(db, "DELETE FROM repage")); });
    index.reset();
    index = open();
    EXPECT_EQ(count(*index, "SELECT COUNT(*) FROM repage"), 0);
}

TEST_F(ContentIndexTest, AnyPdfPagesValueSuppressesThePageBreakUpgrade) {
    {
        Connection db = raw();
        ASSERT_TRUE(db.execute_batch(old_schema));
        ASSERT_TRUE(db.execute_batch("INSERT INTO file VALUES (1, '/d/a.pdf', 1, 1, 1);"
                                     "INSERT INTO meta VALUES ('pdf-pages', '');"));
    }
    auto index = open();
    ASSERT_TRUE(index);
    EXPECT_EQ(count(*index, "SELECT COUNT(*) FROM repage"), 0);
}

TEST_F(ContentIndexTest, ASideFileThatIsALinkOrFolderRefusesTheOpen) {
    for (bool as_link : {false, true}) {
        SCOPED_TRACE(as_link ? "link" : "folder");
        testing::TempFolder other;
        const fs::path folder = other / "explorer/content-index";
        fs::create_directories(folder);
        if (as_link) {
            fs::create_symlink(other / "elsewhere", folder / "index.sqlite3-wal");
        } else {
            fs::create_directory(folder / "index.sqlite3-wal");
        }
        auto index = open_content_index((other / "explorer").string());
        ASSERT_FALSE(index);
        EXPECT_EQ(index.error().primary_code, SQLITE_CANTOPEN);
        EXPECT_EQ(index.error().extended_code, 14);
        const std::string shown = index.error().display_text();
        EXPECT_TRUE(shown.starts_with(index_private_failed)) << shown;
        EXPECT_TRUE(shown.ends_with(")")) << shown;
        if (!as_link) {
            EXPECT_EQ(shown, std::string(index_private_failed) + std::string(side_file_refused) + ")");
        }
        EXPECT_FALSE(fs::exists(other / "elsewhere"));
    }
}

TEST_F(ContentIndexTest, StatementRulesRefuseWhatTheCallerDidNotMean) {
    auto index = open();
    ASSERT_TRUE(index);
    index->with_connection([](Connection& db) {
        auto too_many = sql_execute_text2(db, "INSERT INTO meta(key, value) VALUES (?1, 'x')", "k", "extra");
        ASSERT_FALSE(too_many);
        EXPECT_EQ(too_many.error().kind, IndexErrorKind::ParameterCount);
        EXPECT_EQ(too_many.error().given, 2);
        EXPECT_EQ(too_many.error().expected, 1);
        auto none = execute(db, "INSERT INTO meta(key, value) VALUES ('a', 'b')", {SqlValue(std::int64_t{1})});
        EXPECT_EQ(none.error().kind, IndexErrorKind::ParameterCount);

        auto select = sql_execute_text(db, "SELECT key FROM meta WHERE key <> ?1", "nothing");
        ASSERT_FALSE(select);
        EXPECT_EQ(select.error().kind, IndexErrorKind::ReturnedRows);

        ASSERT_TRUE(execute(db, "INSERT INTO file(path, size, modified, has_text) VALUES ('/t', 'big', 1, 0)"));
        auto wrong = query_row<std::int64_t>(db, "SELECT size FROM file", {},
                                             [](const Statement& row) { return row.column_int(0); });
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().kind, IndexErrorKind::ColumnType);
        EXPECT_EQ(wrong.error().column_name, "size");
        auto past = query_row<std::int64_t>(db, "SELECT size FROM file", {},
                                            [](const Statement& row) { return row.column_int(3); });
        EXPECT_EQ(past.error().kind, IndexErrorKind::ColumnRange);
        auto empty = query_row<std::int64_t>(db, "SELECT size FROM file WHERE path = ?1", {SqlValue(std::string("/no"))},
                                             [](const Statement& row) { return row.column_int(0); });
        EXPECT_TRUE(empty.error().is_no_rows());
    });
    EXPECT_EQ(count(*index, "SELECT COUNT(*) FROM meta WHERE key IN ('k', 'a')"), 0);
}

TEST_F(ContentIndexTest, AStoppedServiceWritesNothing) {
    auto index = open();
    ASSERT_TRUE(index);
    const std::atomic<bool> stopped{true};
    bool ran = false;
    auto refused = index->with_write_txn(stopped, [&](IndexTxn&) -> IndexResult<bool> {
        ran = true;
        return true;
    });
    ASSERT_FALSE(refused);
    EXPECT_FALSE(ran);
    EXPECT_EQ(refused.error().display_text(), index_service_stopped);
    EXPECT_EQ(refused.error().extended_code, SQLITE_CANTOPEN);
    auto store = index->with_write_txn_store(stopped, "/a", std::nullopt, 2, {1, 1}, StoreRequest{.text = "x"});
    EXPECT_EQ(store.error().display_text(), index_service_stopped);
    EXPECT_EQ(count(*index, "SELECT COUNT(*) FROM file"), 0);
    EXPECT_FALSE(index->with_connection([](Connection& db) { return db.in_transaction(); }));
}

TEST_F(ContentIndexTest, AFailingUnitLeavesNoneOfItsRows) {
    auto index = open();
    ASSERT_TRUE(index);
    const std::atomic<bool> stopped{false};
    auto failed = index->with_write_txn(stopped, [](IndexTxn& txn) -> IndexResult<bool> {
        EXPECT_TRUE(txn.insert_file("/a/one", 1, std::string("text one"), 1));
        EXPECT_TRUE(txn.insert_file("/a/two", 1, std::nullopt, 1));
        return std::unexpected(IndexError::sqlite(SQLITE_IOERR, std::string("disk gone")));
    });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display_text(), "disk gone");
    for (const char* table : {"file", "body", "gram"}) {
        EXPECT_EQ(count(*index, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    // The connection is usable again, and a good unit commits.
    auto stored = index->with_write_txn_store(stopped, "/a/one", std::nullopt, 2, {1, 1}, StoreRequest{.text = "t"});
    EXPECT_TRUE(stored.value());
    EXPECT_EQ(count(*index, "SELECT COUNT(*) FROM file"), 1);
}

}  // namespace
}  // namespace vorna::content
