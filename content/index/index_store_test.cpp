// The reads, the queue maintenance and the write side of the index, on a real
// database file.
#include <gtest/gtest.h>

#include "content/index/content_index.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

class IndexStoreTest : public testing::TempFolderTest {
protected:
    void SetUp() override {
        auto opened = open_content_index((temp / "explorer").string());
        ASSERT_TRUE(opened) << opened.error().display_text();
        index = *opened;
    }

    // Writes through the write transaction, expecting success.
    template <typename Unit>
    auto write(Unit&& unit) {
        auto result = index->with_write_txn(stopped, [&](IndexTxn& txn) { return unit(txn); });
        EXPECT_TRUE(result) << result.error().display_text();
        return result;
    }
    void add(const std::string& path, std::optional<std::string> text = std::string("text"), FileStamp stamp = {1, 1}) {
        write([&](IndexTxn& txn) -> IndexResult<bool> {
            if (auto r = txn.insert_file(path, stamp.size, text, stamp.modified); !r) return std::unexpected(r.error());
            return true;
        });
    }
    IndexResult<bool> store(const std::string& path, std::optional<FileStamp> prev, std::uint8_t expected_pending,
                            FileStamp now, const StoreRequest& request) {
        return index->with_write_txn_store(stopped, path, prev, expected_pending, now, request);
    }
    std::int64_t count(const std::string& sql) {
        return index->with_connection([&](Connection& db) {
            auto n = query_row<std::int64_t>(db, sql, {}, [](const Statement& row) { return row.column_int(0); });
            EXPECT_TRUE(n) << sql;
            return n ? *n : -1;
        });
    }
    std::int64_t rows_of(const std::string& path, const std::string& table) {
        const std::string key = table == "gram" ? "rowid" : "id";
        return count("SELECT COUNT(*) FROM " + table + " WHERE " + key + " IN (SELECT id FROM file WHERE path = '" +
                     path + "')");
    }

    const std::atomic<bool> stopped{false};
    SharedContentIndex index;
};

TEST_F(IndexStoreTest, RangeReadsSelectOnlyFilesStrictlyBelowTheFolder) {
    for (const char* path : {"/data", "/data/x", "/data/a/b", "/data2/x", "/data-1/x"}) add(path);
    auto stamps = index->file_stamps_under("/data/");
    ASSERT_TRUE(stamps);
    std::vector<std::string> paths;
    for (const auto& [path, stamp] : *stamps) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/data/a/b", "/data/x"}));
    EXPECT_EQ(*count_indexed_files_under(*index, std::nullopt), 5);
    EXPECT_EQ(*count_indexed_files_under(*index, "/data"), 2);
    add("/data/empty", std::nullopt);
    EXPECT_EQ(*index->index_counts(std::nullopt), (std::pair<std::int64_t, std::int64_t>{6, 5}));
    EXPECT_EQ(*index->index_counts("/nothing"), (std::pair<std::int64_t, std::int64_t>{0, 0}));
    // The range is the folder's own: "/dat" is no folder of "/data/x".
    EXPECT_TRUE(*index->has_files_under("/data"));
    EXPECT_FALSE(*index->has_files_under("/dat"));
    EXPECT_FALSE(*index->has_files_under("/nothing"));
}

TEST_F(IndexStoreTest, PointReadsFindExactStoredPathsOnly) {
    add("/d/Note.txt", std::string("hello"), {12, 3.5});
    EXPECT_EQ(*index->file_stamp("/d/Note.txt"), (FileStamp{12, 3.5}));
    EXPECT_EQ(*index->file_stamp("/d/note.txt"), std::nullopt);
    EXPECT_EQ(*index->file_stamp("/never"), std::nullopt);
    EXPECT_EQ(*index->body_text("/d/Note.txt"), std::optional<std::string>("hello"));
    EXPECT_EQ(*index->body_text("/never"), std::nullopt);
    EXPECT_EQ(*index->short_text_files_under("/d", 6), std::set<std::string>{"/d/Note.txt"});
    EXPECT_TRUE(index->short_text_files_under("/d", 5)->empty());
}

TEST_F(IndexStoreTest, MetaKeysWithAPrefixLoseThePrefix) {
    for (auto [key, value] : {std::pair{"root:/a", "1"}, {"root:", "2"}, {"root", "3"}, {"xroot:/b", "4"},
                              {"root:/한글", "5"}}) {
        ASSERT_TRUE(index->set_meta(key, value));
    }
    ASSERT_TRUE(index->set_meta("root:/a", "again"));
    auto keys = index->meta_keys_with_prefix("root:");
    ASSERT_TRUE(keys);
    std::sort(keys->begin(), keys->end());
    EXPECT_EQ(*keys, (std::vector<std::string>{"", "/a", "/한글"}));
    EXPECT_EQ(*index->meta_keys_with_prefix("한"), std::vector<std::string>{});
    EXPECT_EQ(*index->meta_value("root:/a"), std::optional<std::string>("again"));
    EXPECT_EQ(*index->meta_value("missing"), std::nullopt);
}

TEST_F(IndexStoreTest, RepageQueueCountsTries) {
    add("/d/a.pdf");
    index->with_connection([](Connection& db) {
        ASSERT_TRUE(execute(db, "INSERT INTO repage(id, tries) SELECT id, 3 FROM file WHERE path = '/d/a.pdf'"));
    });
    EXPECT_TRUE(*index->needs_repage("/d/a.pdf"));
    EXPECT_FALSE(*index->repage_due("/d/a.pdf"));
    EXPECT_FALSE(*index->needs_repage("/d/other.pdf"));
}

TEST_F(IndexStoreTest, QueueMaintenance) {
    EXPECT_TRUE(index->reset_vectors());
    EXPECT_EQ(count("SELECT COUNT(*) FROM pending"), 0);

    add("/x/Song.MP3");
    add("/x/abc", std::nullopt);
    add("/x/a_c", std::nullopt);
    add("/x/doc.pdf");
    add("/x/scan.pdf", std::nullopt);
    // "_" in an extension matches only itself.
    const std::vector<std::string> extensions = {"mp3", "_c", "%"};
    ASSERT_TRUE(index->queue_pending_matching(extensions));
    EXPECT_EQ(*index->pending_under("/x"), (std::set<std::string>{"/x/Song.MP3"}));
    EXPECT_EQ(like_pattern_for_extension("a_%\\"), "%.a\\_\\%\\\\");

    ASSERT_TRUE(index->requeue_matching());
    index->with_connection([](Connection& db) { ASSERT_TRUE(execute(db, "UPDATE repage SET tries = 2")); });
    ASSERT_TRUE(index->requeue_matching());
    EXPECT_EQ(*index->repage_under("/x"), (std::map<std::string, std::int64_t>{{"/x/doc.pdf", 0}}));
    EXPECT_EQ(*index->pending_under("/x"), (std::set<std::string>{"/x/Song.MP3", "/x/doc.pdf"}));

    write([](IndexTxn& txn) -> IndexResult<bool> {
        if (auto r = txn.set_vector("/x/abc", std::vector<float>{1, 2}); !r) return std::unexpected(r.error());
        return true;
    });
    ASSERT_TRUE(index->reset_vectors());
    EXPECT_EQ(count("SELECT COUNT(*) FROM vector"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pending"), 5);
}

TEST_F(IndexStoreTest, VectorsAndFragmentsRoundTrip) {
    StoreRequest request{.text = std::string("t"),
                         .vector = std::vector<float>{1.5f, -2.0f},
                         .fragments = {{.seconds = 2, .kind = 3, .vector = {0.25f}},
                                       {.seconds = 4, .kind = 9, .vector = {}}},
                         .windows = {1.0}};
    ASSERT_TRUE(store("/m/a.ogg", std::nullopt, 2, {5, 6}, request).value());
    auto vectors = index->vectors_under("/m");
    ASSERT_EQ(vectors->size(), 1u);
    EXPECT_EQ((*vectors)[0].vector, (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ((*vectors)[0].size, 5);
    EXPECT_EQ(*index->file_vector("/m/a.ogg"), std::optional<SqlBlob>(encode_vector(std::vector<float>{1.5f, -2.0f})));
    auto fragments = index->fragments_under("/m");
    ASSERT_EQ(fragments->size(), 2u);
    EXPECT_EQ((*fragments)[0].kind, VectorKind::SoundPiece);
    EXPECT_EQ((*fragments)[0].vector, std::vector<float>{0.25f});
    EXPECT_EQ((*fragments)[1].kind, VectorKind::Document);  // a stored 9 reads as 0
    EXPECT_EQ(count("SELECT COUNT(*) FROM fragment WHERE window IS NULL"), 1);
    EXPECT_TRUE(decode_vector(SqlBlob{1, 2, 3}).empty());
    EXPECT_EQ(decode_vector(SqlBlob{0, 0, 0x80, 0x3f, 7}), std::vector<float>{1.0f});
}

TEST_F(IndexStoreTest, NewFilesWithAndWithoutText) {
    ASSERT_TRUE(store("/n/empty", std::nullopt, 2, {0, 1}, StoreRequest{.text = std::string()}).value());
    EXPECT_EQ(count("SELECT has_text FROM file WHERE path = '/n/empty'"), 1);
    EXPECT_EQ(rows_of("/n/empty", "body"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gram WHERE grams = ''"), 1);

    const StoreRequest no_text{.vector = std::vector<float>{1}, .fragments = {{.kind = 1, .vector = {2}}},
                               .queue_pending = true};
    ASSERT_TRUE(store("/n/picture", std::nullopt, 2, {1, 1}, no_text).value());
    EXPECT_EQ(count("SELECT has_text FROM file WHERE path = '/n/picture'"), 0);
    for (const char* table : {"body", "gram"}) EXPECT_EQ(rows_of("/n/picture", table), 0) << table;
    for (const char* table : {"vector", "pending", "fragment"}) EXPECT_EQ(rows_of("/n/picture", table), 1) << table;
}

TEST_F(IndexStoreTest, CompareAndStoreDropsResultsThatNoLongerFit) {
    const StoreRequest text{.text = std::string("new")};
    // No row: dropped when one was expected or only an existing one may be touched.
    EXPECT_FALSE(store("/s/a", FileStamp{1, 1}, 2, {1, 1}, text).value());
    EXPECT_FALSE(store("/s/a", std::nullopt, 2, {1, 1}, StoreRequest{.keep_existing = true}).value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM file"), 0);

    add("/s/a", std::string("old"), {1, 1});
    EXPECT_FALSE(store("/s/a", std::nullopt, 2, {1, 1}, text).value());           // a row appeared
    EXPECT_FALSE(store("/s/a", FileStamp{2, 1}, 2, {1, 1}, text).value());        // stamp moved
    EXPECT_FALSE(store("/s/a", FileStamp{1, 1}, 2, {3, 1}, StoreRequest{.keep_existing = true}).value());
    EXPECT_FALSE(store("/s/a", FileStamp{1, 1}, 1, {1, 1}, text).value());        // expected pending, is not
    EXPECT_EQ(*index->body_text("/s/a"), std::optional<std::string>("old"));

    write([](IndexTxn& txn) -> IndexResult<bool> {
        if (auto r = txn.set_pending("/s/a", true); !r) return std::unexpected(r.error());
        return true;
    });
    EXPECT_FALSE(store("/s/a", FileStamp{1, 1}, 0, {1, 1}, text).value());        // expected not pending, is
    index->with_connection([](Connection& db) { ASSERT_TRUE(execute(db, "INSERT INTO repage(id) SELECT id FROM file")); });
    EXPECT_FALSE(store("/s/a", FileStamp{1, 1}, 2, {1, 1}, text).value());        // owned by the re-reading
    EXPECT_EQ(*index->body_text("/s/a"), std::optional<std::string>("old"));
}

TEST_F(IndexStoreTest, AChangedFileIsReplacedWithEverythingItHad) {
    ASSERT_TRUE(store("/c/a", std::nullopt, 2, {1, 1},
                      StoreRequest{.text = std::string("old words"), .vector = std::vector<float>{1},
                                   .fragments = {{.kind = 1, .vector = {1}}}, .queue_pending = true})
                    .value());
    index->with_connection([](Connection& db) { ASSERT_TRUE(execute(db, "INSERT INTO repage(id) SELECT id FROM file")); });
    ASSERT_TRUE(store("/c/a", FileStamp{1, 1}, 2, {2, 2}, StoreRequest{.text = std::string("new")}).value());
    EXPECT_EQ(*index->file_stamp("/c/a"), (FileStamp{2, 2}));
    EXPECT_EQ(*index->body_text("/c/a"), std::optional<std::string>("new"));
    for (const char* table : {"vector", "fragment", "pending", "repage"}) {
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM body"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gram"), 1);
}

TEST_F(IndexStoreTest, AnUnchangedFileIsUpdatedInPlace) {
    add("/u/a", std::string("kept text"), {1, 1});
    const auto id = count("SELECT id FROM file");
    // No text: the stored text and grams stay.
    ASSERT_TRUE(store("/u/a", FileStamp{1, 1}, 2, {1, 1}, StoreRequest{.vector = std::vector<float>{3}}).value());
    EXPECT_EQ(*index->body_text("/u/a"), std::optional<std::string>("kept text"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gram WHERE grams = 'ke ep pt te ex xt'"), 1);
    EXPECT_EQ(rows_of("/u/a", "vector"), 1);
    EXPECT_EQ(count("SELECT id FROM file"), id);

    // New text replaces body and grams under the same id.
    ASSERT_TRUE(store("/u/a", FileStamp{1, 1}, 0, {1, 1}, StoreRequest{.text = std::string("fresh")}).value());
    EXPECT_EQ(*index->body_text("/u/a"), std::optional<std::string>("fresh"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM gram"), 1);
    EXPECT_EQ(count("SELECT id FROM file"), id);

    // Partial windows: stays pending, only the listed windows are replaced.
    ASSERT_TRUE(store("/u/a", FileStamp{1, 1}, 2, {1, 1},
                      StoreRequest{.fragments = {{.seconds = 1, .kind = 3, .vector = {1}},
                                                 {.seconds = 2, .kind = 3, .vector = {2}}},
                                   .windows = {0, 10}})
                    .value());
    ASSERT_TRUE(store("/u/a", FileStamp{1, 1}, 2, {1, 1},
                      StoreRequest{.fragments = {{.seconds = 11, .kind = 3, .vector = {9}}},
                                   .window_clears = {{.kind = 3, .window = 10}},
                                   .windows = {10},
                                   .partial_windows = true})
                    .value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM fragment"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fragment WHERE window = 10 AND seconds = 11"), 1);
    EXPECT_TRUE(*index->is_pending("/u/a"));
}

TEST_F(IndexStoreTest, RemovalsUnderAFolderFollowRangesDoubledSeparatorsAndKeepPaths) {
    for (const char* path : {"/a/b", "/a/b/c", "/a//b/d", "/a/bc/x", "/a/b/keep/y", "/a/b/keep"}) add(path);
    auto removed = write([](IndexTxn& txn) {
        const std::vector<std::string> keep = {"/a/b/keep"};
        return txn.remove_files_under("/a/b/", keep);
    });
    EXPECT_EQ(removed.value(), 2);
    EXPECT_EQ(*index->file_stamps_under("/"),
              (std::map<std::string, FileStamp>{{"/a/b", {1, 1}}, {"/a/b/keep", {1, 1}}, {"/a/b/keep/y", {1, 1}},
                                                {"/a/bc/x", {1, 1}}}));
    EXPECT_FALSE(write([](IndexTxn& txn) { return txn.remove_file("/not/indexed"); }).value());
    EXPECT_TRUE(write([](IndexTxn& txn) { return txn.remove_file("/a/b"); }).value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM body"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM gram"), 3);
}

TEST_F(IndexStoreTest, NestedRootsAreKeptByTheRootRemoval) {
    for (const char* root : {"root:/a", "root:/a/b/", "root:/c"}) ASSERT_TRUE(index->set_meta(root, "x"));
    auto keep = write([](IndexTxn& txn) { return txn.collect_root_keys("/a", std::vector<std::string>{"/z"}); });
    EXPECT_EQ(*keep, (std::vector<std::string>{"/a/b/", "/z"}));
    keep = write([](IndexTxn& txn) { return txn.collect_root_keys("/a/b", std::vector<std::string>{}); });
    EXPECT_TRUE(keep->empty());

    for (const char* path : {"/a/x", "/a/b/y", "/c/z"}) add(path);
    const std::vector<std::string> paths = {"/a/x", "/a/b/y", "/a/missing"};
    auto handed = index->with_write_txn_roots(stopped, "/a", std::vector<std::string>{}, paths);
    EXPECT_EQ(handed.value(), 2u);
    EXPECT_EQ(*count_indexed_files_under(*index, std::nullopt), 2);
    EXPECT_TRUE(index->file_stamp("/a/b/y")->has_value());
}

TEST_F(IndexStoreTest, RepageResultsStoreTextOrCountATry) {
    add("/r/a.pdf", std::string("no pages"), {7, 8});
    index->with_connection([](Connection& db) { ASSERT_TRUE(execute(db, "INSERT INTO repage(id) SELECT id FROM file")); });
    const auto repage = [&](std::uint64_t size, std::optional<std::string> text, bool ready) {
        return index->with_write_txn_repage(stopped, "/r/a.pdf", size, 8, text, std::vector<float>{1}, ready).value();
    };
    EXPECT_FALSE(repage(9, std::nullopt, true));  // changed since queued
    EXPECT_EQ(*index->repage_under("/r"), (std::map<std::string, std::int64_t>{{"/r/a.pdf", 0}}));
    EXPECT_FALSE(repage(7, std::nullopt, true));
    EXPECT_EQ(*index->repage_under("/r"), (std::map<std::string, std::int64_t>{{"/r/a.pdf", 1}}));
    EXPECT_TRUE(repage(7, std::string("page\fbreaks"), false));
    EXPECT_EQ(*index->body_text("/r/a.pdf"), std::optional<std::string>("page\fbreaks"));
    EXPECT_FALSE(*index->needs_repage("/r/a.pdf"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM vector"), 0);  // the embedder was not ready
}

}  // namespace
}  // namespace vorna::content
