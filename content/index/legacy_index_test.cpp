#include "content/index/legacy_index.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "content/sqlite/connection.h"
#include "test_support/child_process.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using Texts = std::vector<std::string>;

// Makes a database with the sqlite3 tool, closed cleanly (no log left).
void make_database(const std::filesystem::path& path, const std::string& sql) {
    auto run = testing::run_child({"sqlite3", path.string(), sql});
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

// The names in a folder starting with the copy folder's prefix.
Texts copy_folders(const std::filesystem::path& folder) {
    Texts names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("vorna-legacy-index-")) names.push_back(entry.path());
    return names;
}

class LegacyIndex : public testing::TempFolderTest {
protected:
    LegacyIndex() { env.set("TMPDIR", (temp / "tmp").string()); std::filesystem::create_directory(temp / "tmp"); }
    testing::ScopedEnv env;
};

TEST_F(LegacyIndex, ReadsClosedDatabasesWhereverTheyLie) {
    EXPECT_EQ(import_legacy_index_roots(temp / "missing.sqlite3").error().display_text(),
              "Invalid path: " + (temp / "missing.sqlite3").string());
    EXPECT_EQ(import_legacy_index(temp.path()).error(), "Invalid path: " + temp.path().string());
    for (std::string_view name : {"plain", "a b", "x#y", "50%", "what?", "a\\b"}) {
        const auto folder = temp.make_folder(name);
        const auto db = folder / "vectors.sqlite3";
        make_database(db, "CREATE TABLE roots(path TEXT); INSERT INTO roots VALUES ('/z'), ('/" + std::string(name) +
                              "');");
        auto roots = import_legacy_index_roots(db);
        ASSERT_TRUE(roots) << name << ": " << roots.error().display_text();
        EXPECT_EQ(*roots, (Texts{"/" + std::string(name), "/z"})) << name;
    }
    EXPECT_EQ(sqlite_file_uri("/a b/x#y%?\\.sqlite"), "file:///a%20b/x%23y%25%3F%5C.sqlite");
    EXPECT_EQ(sqlite_file_uri("C:/x"), "file:///C:/x");
    // An empty log is no log.
    const auto db = temp / "desktop-index-v1.sqlite";
    make_database(db, R"(CREATE TABLE configuration(id INTEGER, settings TEXT);
        INSERT INTO configuration VALUES (1, '{"Roots": ["C:\\Docs", 3], "Excluded": "no", "Live": "true"}');)");
    temp.write_file("desktop-index-v1.sqlite-wal", "");
    auto settings = import_legacy_index(db);
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(*settings, (LegacyIndexSettings{{"C:\\Docs"}, {}, 2}));
    make_database(temp / "empty.sqlite", "CREATE TABLE configuration(id INTEGER, settings TEXT);");
    EXPECT_EQ(import_legacy_index(temp / "empty.sqlite").value(), std::nullopt);
    make_database(temp / "bad.sqlite", "CREATE TABLE configuration(id INTEGER, settings TEXT);"
                                       "INSERT INTO configuration VALUES (1, '{');");
    EXPECT_TRUE(import_legacy_index(temp / "bad.sqlite").error().starts_with("EOF while parsing"))
        << import_legacy_index(temp / "bad.sqlite").error();
    EXPECT_TRUE(copy_folders(temp / "tmp").empty());
}

TEST_F(LegacyIndex, CopiesADatabaseWithAPendingLog) {
    const auto db = temp / "desktop-index-v1.sqlite";
    make_database(db, "PRAGMA journal_mode=WAL; CREATE TABLE configuration(id INTEGER, settings TEXT);");
    // This test is the earlier application: it keeps the database open with
    // its last commit still in the log.
    auto writer = Connection::open(db.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->execute_batch("PRAGMA wal_autocheckpoint=0; INSERT INTO configuration VALUES "
                                      "(1, '{\"Roots\": [\"/r\"], \"Excluded\": [\"/e\", \"\"], \"Live\": false}');"));
    ASSERT_GT(std::filesystem::file_size(temp / "desktop-index-v1.sqlite-wal"), 0u);
    const std::uint64_t size = std::filesystem::file_size(db);
    const std::string before = testing::read_file(db) + testing::read_file(temp / "desktop-index-v1.sqlite-wal");

    auto settings = import_legacy_index(db, size);
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(*settings, (LegacyIndexSettings{{"/r"}, {"/e", ""}, 0}));
    EXPECT_EQ(import_legacy_index(db, size - 1).error(), legacy_index_too_large_text);
    EXPECT_EQ(testing::read_file(db) + testing::read_file(temp / "desktop-index-v1.sqlite-wal"), before);
    EXPECT_TRUE(copy_folders(temp / "tmp").empty());
}

TEST_F(LegacyIndex, ALogWrittenDuringTheCopyIsReadNextTime) {
    const auto db = temp / "desktop-index-v1.sqlite";
    make_database(db, "PRAGMA journal_mode=WAL; CREATE TABLE configuration(id INTEGER, settings TEXT);"
                      "CREATE TABLE filler(data BLOB);");
    auto writer = Connection::open(db.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->execute_batch("PRAGMA wal_autocheckpoint=0; INSERT INTO configuration VALUES (1, '{}');"
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
                                      " INSERT INTO filler SELECT randomblob(1048576) FROM n;"));
    ASSERT_GT(std::filesystem::file_size(temp / "desktop-index-v1.sqlite-wal"), 50u << 20);
    // The earlier application commits without pause while the import copies.
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread committing([&] {
        while (!stop) {
            if (writer->execute_batch("INSERT INTO filler VALUES (randomblob(64));")) ++commits;
        }
    });
    while (commits == 0) std::this_thread::yield();
    auto settings = import_legacy_index(db);
    stop = true;
    committing.join();
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), legacy_index_changed_text);
    EXPECT_TRUE(copy_folders(temp / "tmp").empty());
}

} // namespace
} // namespace vorna::content
