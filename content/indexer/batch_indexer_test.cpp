// The batch indexer on a real index: workers, cancellation, text limits,
// vectors and re-reads.
#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "content/index/bigrams.h"
#include "content/index/word_suffixes.h"
#include "content/indexer/batch_indexer.h"
#include "testing/indexer_tree.h"

namespace vorna::content {
namespace {

using Batch = testing::IndexerTreeTest;

// A document vector of one number: the text's length.
class LengthEmbedder final : public Embedder {
public:
    bool supports_media() const override { return false; }
    std::expected<std::vector<float>, std::string> embed_media(MediaInputKind, std::string_view) const override {
        return std::unexpected("no media");
    }
    std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const override {
        return std::vector<float>{static_cast<float>(text.size())};
    }
};

class BatchRun : public Batch {
protected:
    BatchFile file(const std::string& relative, const std::string& text, std::optional<FileStamp> indexed = {}) {
        const std::string path = write(relative, text);
        struct stat status {};
        ::lstat(path.c_str(), &status);
        core::Entry entry;
        entry.path = path;
        entry.size = static_cast<std::uint64_t>(status.st_size);
        entry.modified = core::epoch_seconds(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
        return BatchFile{.entry = entry, .kind = *content_kind_of(relative), .indexed = indexed};
    }
    IndexResult<bool> run(std::span<const BatchFile> files) {
        canonical = root;
        const BatchScope scope{.root = root, .canonical_root = canonical, .skip_mounts = {},
                               .pending = pending, .repage = repage};
        return index_batch(context, scope, files, options, cancel, report);
    }
    std::optional<std::string> canonical;
    std::set<std::string> pending, repage;
    ScanReport report;
};

TEST_F(BatchRun, CancelledBeforeTheCallStartsNothing) {
    const std::vector files{file("a.txt", "a")};
    cancel = true;
    EXPECT_EQ(*run(files), false);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(reads.load(), 0);
    EXPECT_TRUE(stored().empty());
}

TEST_F(BatchRun, WorkerCountFollowsTheOptionsAndTheFilesAndWorkersAreNamed) {
    struct Case {
        std::size_t workers;
        int files;
        std::size_t threads;
    };
    for (const Case c : {Case{0, 2, 1}, Case{8, 3, 3}}) {
        std::mutex mutex;
        std::condition_variable arrived;
        std::set<std::string> names;
        int waiting = 0;
        // Each read waits for the others, so every started worker takes one file.
        on_read = [&](int) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::unique_lock lock(mutex);
            names.insert(name);
            ++waiting;
            arrived.notify_all();
            arrived.wait_for(lock, std::chrono::seconds(2), [&] { return waiting >= c.files; });
        };
        std::vector<BatchFile> files;
        for (int i = 0; i < c.files; ++i)
            files.push_back(file("w" + std::to_string(c.workers) + "/" + std::to_string(i) + ".txt", "t"));
        options.workers = c.workers;
        EXPECT_EQ(*run(files), true);
        EXPECT_EQ(names.size(), c.threads);
        for (const std::string& name : names) EXPECT_TRUE(name.starts_with("vorna-index-")) << name;
    }
}

TEST_F(BatchRun, TextsAreCutAndBlankTextsStoredAsNone) {
    const std::vector files{file("long.txt", std::string(70'000, 'x')), file("blank.txt", "  \n\n \n")};
    ASSERT_EQ(*run(files), true);
    EXPECT_EQ(text_of("long.txt"), std::string(64'000, 'x'));
    EXPECT_EQ(text_of("blank.txt"), std::nullopt);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(report.added, 2u);
    EXPECT_EQ(report.without_text, 1u);
}

// The workers cut each text into its tokens; the ones stored are those of the
// text as stored, cut to its limit, not of the text as read.
TEST_F(BatchRun, TheTokensStoredAreThoseOfTheStoredText) {
    std::string read;
    while (read.size() < 64'000) read += "harbour lighthouse ";
    read += "zanzibar";
    // The text as read, uncut: the indexer cuts it.
    context.text_reader = [&read](std::string_view, base::UniqueFd, IndexKind) { return read; };
    ASSERT_EQ(*run(std::vector{file("cut.txt", read)}), true);
    const auto text = text_of("cut.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("zanzibar"), std::string::npos);
    index->with_connection([&](Connection& db) {
        const auto id = query_row<std::int64_t>(db, "SELECT id FROM file WHERE path = ?1", {SqlValue(root + "/cut.txt")},
                                                [](const Statement& row) { return row.column_int(0); });
        ASSERT_TRUE(id);
        const auto grams = query_row<std::string>(db, "SELECT grams FROM gram WHERE rowid = ?1", {SqlValue(*id)},
                                                  [](const Statement& row) { return row.column_text(0); });
        ASSERT_TRUE(grams);
        EXPECT_TRUE(*grams == grams_text(*text)) << "the bigrams of the stored text";
        const auto count = [&](const std::string& word) {
            const std::vector<std::string> terms{word};
            const auto match = build_suffix_match_query(terms);
            return *query_row<std::int64_t>(db, "SELECT count(*) FROM suffix WHERE suffix MATCH ?1", {SqlValue(*match)},
                                            [](const Statement& row) { return row.column_int(0); });
        };
        EXPECT_EQ(count("lighthouse"), 1);
        EXPECT_EQ(count("zanzibar"), 0);
    });
}

TEST_F(BatchRun, VectorsOnlyWithAnEmbedder) {
    ASSERT_EQ(*run(std::vector{file("plain.txt", "four")}), true);
    EXPECT_EQ(*index->file_vector(root + "/plain.txt"), std::nullopt);
    EXPECT_FALSE(*index->is_pending(root + "/plain.txt"));

    context.embedder = std::make_shared<LengthEmbedder>();
    ASSERT_EQ(*run(std::vector{file("embedded.txt", "seven!!")}), true);
    const auto vector = *index->file_vector(root + "/embedded.txt");
    ASSERT_TRUE(vector);
    EXPECT_EQ(decode_vector(*vector), std::vector<float>{7});
}

// Media tools that answer a silent sound, and can be "reinstalled" or taken
// away while a file is being read, as an update of the tools would.
class ChangingTools final : public MediaTools {
public:
    enum class During { nothing, replaced, removed };
    explicit ChangingTools(During during) : during_(during) {}
    std::optional<MediaDurations> probe(std::string_view) const override {
        if (during_ == During::replaced) ++stamp;
        if (during_ == During::removed) present = false;
        return MediaDurations{.audio = 2.0};
    }
    std::optional<std::vector<std::int16_t>> decode_audio(std::string_view, double, double length) const override {
        return std::vector<std::int16_t>(static_cast<std::size_t>(length * sound_sample_rate), 0);
    }
    std::optional<std::string> frame_rgb(std::string_view, double) const override { return std::nullopt; }
    std::optional<std::string> frame_png(std::string_view, double) const override { return std::nullopt; }

    mutable std::atomic<std::uint64_t> stamp{1};
    mutable std::atomic<bool> present{true};

private:
    During during_;
};

TEST_F(BatchRun, ASoundReadWhileTheMediaToolsChangeWaitsForTheNextRun) {
    struct Case {
        ChangingTools::During during;
        bool stored;
    };
    int n = 0;
    for (const Case& c : {Case{ChangingTools::During::nothing, true}, Case{ChangingTools::During::replaced, false},
                          Case{ChangingTools::During::removed, false}}) {
        SCOPED_TRACE(static_cast<int>(c.during));
        auto tools = std::make_shared<ChangingTools>(c.during);
        context.media_tools = tools;
        context.facts.media_state_stamp = [tools] { return tools->stamp.load(); };
        context.facts.media_available = [tools] { return tools->present.load(); };
        const std::string name = "sound" + std::to_string(n++) + ".wav";
        ASSERT_EQ(*run(std::vector{file(name, "RIFF not really")}), true);
        EXPECT_EQ(stored().contains(name), c.stored);
    }
}

TEST_F(BatchRun, UnchangedFileQueuedForRereadingIsStoredAsAReread) {
    BatchFile queued = file("a.pdf", "not a pdf at all");
    const FileStamp stamp = stamp_of(queued.entry);
    ASSERT_TRUE(index->with_write_txn_store(context.stopped_flag(), queued.entry.path, std::nullopt, 2, stamp,
                                            {.text = "old text"}));
    index->with_connection([](Connection& db) { ASSERT_TRUE(execute(db, "INSERT INTO repage(id) SELECT id FROM file")); });
    queued.indexed = stamp;
    repage.insert(queued.entry.path);
    ASSERT_EQ(*run(std::vector{queued}), true);
    // No text came out: a failed try is counted, the old text stays.
    EXPECT_EQ(report.without_text, 1u);
    EXPECT_EQ(index->repage_under(root)->at(queued.entry.path), 1);
    EXPECT_EQ(text_of("a.pdf"), "old text");

    // The same file not queued is stored as a new reading.
    repage.clear();
    report = {};
    BatchFile plain = file("b.txt", "new text");
    plain.indexed = stamp_of(plain.entry);
    ASSERT_TRUE(index->with_write_txn_store(context.stopped_flag(), plain.entry.path, std::nullopt, 2,
                                            *plain.indexed, {.text = "old"}));
    ASSERT_EQ(*run(std::vector{plain}), true);
    EXPECT_EQ(report.updated, 1u);
    EXPECT_EQ(text_of("b.txt"), "new text");
}

TEST_F(BatchRun, NoCanonicalRootOrAFileOutsideTheRootGivesNothing) {
    const std::vector files{file("a.txt", "a")};
    const BatchScope no_root{.root = root, .canonical_root = std::nullopt, .skip_mounts = {},
                             .pending = pending, .repage = repage};
    ASSERT_EQ(*index_batch(context, no_root, files, options, cancel, report), true);
    EXPECT_EQ(report.without_text, 1u);
    EXPECT_TRUE(stored().empty());
}

} // namespace
} // namespace vorna::content
