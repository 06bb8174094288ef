#include "content/search/content_searcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <limits>

#include "content/search/search_scopes.h"
#include "core/path/path.h"
#include "testing/content_search_index.h"

namespace vorna::content {
namespace {

using testing::at_cosine;
using testing::SearchIndexTest;
using Names = std::vector<std::string>;

class ContentSearcherTest : public SearchIndexTest {
protected:
    void SetUp() override {
        SearchIndexTest::SetUp();
        with_embedder = false;
    }
    static void set_time(const std::string& path, std::int64_t seconds, long nanoseconds) {
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(ContentSearcherTest, TextHitsCarryTheRowsFields) {
    add("notes.txt", "the harbour opens at dawn, the harbour closes at dusk");
    add("plan.txt", "nothing here");
    const core::SearchBatch batch = search("harbour");
    ASSERT_EQ(batch.hits.size(), 1u);
    const core::ContentHit& hit = batch.hits[0];
    EXPECT_EQ(hit.entry.path, root + "/notes.txt");
    EXPECT_EQ(hit.match_count, 2u);
    EXPECT_EQ(hit.detail, "the harbour opens at dawn, the harbour closes at dusk");
    EXPECT_FALSE(hit.near);
    EXPECT_EQ(hit.semantic_kind, 0);
    EXPECT_EQ(batch.report.hits, 1u);
}

TEST_F(ContentSearcherTest, HitsWhoseFileNoLongerMatchesTheIndexAreDropped) {
    add("kept.txt", "marker");
    const std::string edited = add("edited.txt", "marker");
    const std::string gone = add("gone.txt", "marker");
    const std::string linked = add("linked.txt", "marker");
    const std::string unreadable = add("unreadable.txt", "marker");
    temp.write_file("root/edited.txt", "marker and more");
    std::filesystem::remove(gone);
    // A link to a file of the same size and time is not the file indexed.
    const std::string twin = temp.write_file("twin.txt", "marker").string();
    const content::FileStamp stamp = stamp_on_disk(linked);
    std::filesystem::remove(linked);
    std::filesystem::create_symlink(twin, linked);
    set_time(twin, static_cast<std::int64_t>(stamp.modified), 0);
    ::chmod(unreadable.c_str(), 0);
    const bool root_reads_anything = ::access(unreadable.c_str(), R_OK) == 0;
    Names expected{"kept.txt"};
    if (root_reads_anything) expected.push_back("unreadable.txt");
    EXPECT_EQ(names(search("marker")), expected);
    (void)edited;
}

TEST_F(ContentSearcherTest, ModificationTimesMatchWithinAMillisecond) {
    const struct {
        long stored_nanos;
        long disk_nanos;
        bool matches;
    } cases[] = {{0, 0, true}, {100'000'000, 100'500'000, true}, {100'000'000, 101'000'000, false},
                 {500'000'000, 498'000'000, false}};
    for (const auto& c : cases) {
        const std::string path = temp.write_file("t.txt", "x").string();
        set_time(path, 1'700'000'000, c.disk_nanos);
        core::Entry entry = indexed_file_entry(path, 1, 1'700'000'000 + c.stored_nanos / 1e9);
        EXPECT_EQ(stamp_matches_file(core::ScopeWalker{}, {}, entry), c.matches) << c.disk_nanos;
    }
    core::Entry no_size = indexed_file_entry(temp.write_file("u.txt", "x").string(), 1, 0);
    no_size.size.reset();
    EXPECT_FALSE(stamp_matches_file(core::ScopeWalker{}, {}, no_size));
}

TEST_F(ContentSearcherTest, ExcludedFoldersHideTheirHits) {
    add("open/a.txt", "secret plan");
    add("closed/b.txt", "secret plan");
    add("closed/deeper/c.txt", "secret plan");
    EXPECT_EQ(names(search("secret")).size(), 3u);
    service_excluded = {root + "/closed"};
    EXPECT_EQ(names(search("secret")), Names{"a.txt"});
    // A folder inside an excluded one answers nothing, though its files are indexed.
    EXPECT_TRUE(search("secret", 100, root + "/closed/deeper").hits.empty());
    // The searcher's own list counts as well, and so do name patterns.
    service_excluded.clear();
    const std::atomic<bool> cancel{false};
    const auto query = core::SearchQuery::parse("secret", 0, 1.9e9);
    EXPECT_EQ(names(searcher({"deeper"})->search(root, query, no_tags, 100, cancel)).size(), 2u);
}

TEST_F(ContentSearcherTest, FilterOnlyQueryListsTextFilesByName) {
    add("b10.txt", "  second\n\nfile ");
    add("b9.txt", "first   file");
    add("picture.png", "");
    const core::SearchBatch batch = search("kind:txt");
    EXPECT_EQ(names(batch), (Names{"b9.txt", "b10.txt"}));
    EXPECT_EQ(batch.hits[0].detail, "first file");
    EXPECT_EQ(batch.hits[1].detail, "second file");
}

TEST_F(ContentSearcherTest, FolderWithNothingIndexedFallsBackToTheNameSearch) {
    temp.write_file("plain/report-2024.txt", "not indexed");
    temp.write_file("plain/other.txt", "report");
    temp.write_file("plain/deeper/report-2025.txt", "not indexed");
    const core::SearchBatch batch = search("report", 100, (temp / "plain").string());
    EXPECT_EQ(names(batch), (Names{"report-2024.txt", "report-2025.txt"})) << "every item of the walk is looked at";
    EXPECT_TRUE(search("", 100).hits.empty());
}

TEST(MatchReasonText, LabelsByKindAndTime) {
    const struct {
        VectorKind kind;
        std::optional<double> seconds;
        const char* label;
    } cases[] = {
        {VectorKind::Document, std::nullopt, "내용이 가까움"},
        {VectorKind::Picture, 12.0, "그림 내용이 가까움"},
        {VectorKind::VideoScene, 75.4, "장면 1:15"},
        {VectorKind::VideoScene, 3599.9, "장면 59:59"},
        {VectorKind::SoundPiece, 3725.0, "소리 1:02:05"},
        {VectorKind::SoundPiece, -4.0, "소리 0:00"},
        {VectorKind::SoundPiece, 1e30, "소리 5124095576030431:00:15"},
        {VectorKind::SoundPiece, std::numeric_limits<double>::infinity(), "소리 5124095576030431:00:15"},
        {VectorKind::SoundPiece, std::nullopt, "내용이 가까움"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(match_reason_text(SemanticCandidate{.seconds = c.seconds, .kind = c.kind}), c.label) << c.label;
    }
}

class SemanticHitsTest : public ContentSearcherTest {
protected:
    void SetUp() override {
        ContentSearcherTest::SetUp();
        with_embedder = true;
        embedder->fixed_vectors["ocean"] = at_cosine(1.0f);
    }
    // A file without the query word whose vector lies at `cosine` to the query.
    std::string add_close(const std::string& relative, float cosine, StoreRequest request = {}) {
        request.vector = at_cosine(cosine);
        return add(relative, "unrelated words", request);
    }
};

TEST_F(SemanticHitsTest, FollowTextHitsOnceEach) {
    add("waves.txt", "the ocean is wide", {.vector = at_cosine(0.72f)});
    add_close("close.txt", 0.70f);
    add_close("far.txt", 0.20f);
    StoreRequest scene;
    scene.fragments = {StoredFragment{.seconds = 75.4, .kind = 2, .vector = at_cosine(0.71f)}};
    add_close("clip.mp4", 0.0f, scene);
    const core::SearchBatch batch = search("ocean");
    ASSERT_EQ(names(batch), (Names{"waves.txt", "clip.mp4", "close.txt"}));
    EXPECT_EQ(batch.hits[0].semantic_kind, 0);
    EXPECT_EQ(batch.hits[1].detail, "장면 1:15");
    EXPECT_EQ(batch.hits[1].seconds, 75.4);
    EXPECT_EQ(batch.hits[1].semantic_kind, 3);
    EXPECT_EQ(batch.hits[2].detail, "내용이 가까움");
    EXPECT_EQ(batch.hits[2].semantic_kind, 1);
    // A full page of text hits leaves no room for meaning.
    EXPECT_EQ(names(search("ocean", 1)), Names{"waves.txt"});
}

TEST_F(SemanticHitsTest, CancelStopsAddingCandidates) {
    add_close("a.txt", 0.9f);
    add_close("b.txt", 0.9f);
    const auto query = core::SearchQuery::parse("ocean", 0, 1.9e9);
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(searcher()->search(root, query, no_tags, 10, cancel).hits.empty());
}

TEST_F(SemanticHitsTest, KindTermsFilterCandidatesByName) {
    add_close("a.txt", 0.9f);
    add_close("b.md", 0.9f);
    EXPECT_EQ(names(search("ocean kind:md")), Names{"b.md"});
}

// The indexing child holds its write transaction open until the parent has
// searched: a search that waited for the writer would never return.
TEST_F(ContentSearcherTest, SearchRunsWhileAnotherProcessWrites) {
    for (int i = 0; i < 50; ++i) add("doc" + std::to_string(i) + ".txt", "lighthouse keeper");
    int in_txn[2], go_on[2];
    ASSERT_EQ(::pipe(in_txn), 0);
    ASSERT_EQ(::pipe(go_on), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto writer = open_content_index((temp / "data").string());
        if (!writer) ::_exit(2);
        const std::atomic<bool> stopped{false};
        auto written = (*writer)->with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<bool> {
            for (int i = 0; i < 200; ++i) {
                auto r = txn.insert_file(root + "/new" + std::to_string(i) + ".txt", 10, "lighthouse new", 1.0);
                if (!r) return std::unexpected(r.error());
            }
            char byte = 1;
            if (::write(in_txn[1], &byte, 1) != 1) ::_exit(3);
            if (::read(go_on[0], &byte, 1) != 1) ::_exit(4);
            return true;
        });
        ::_exit(written ? 0 : 5);
    }
    char byte = 0;
    ASSERT_EQ(::read(in_txn[0], &byte, 1), 1);
    const core::SearchBatch batch = search("lighthouse", 1000);
    // The uncommitted rows are not seen; the committed ones all are.
    EXPECT_EQ(batch.hits.size(), 50u);
    ASSERT_EQ(::write(go_on[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {in_txn[0], in_txn[1], go_on[0], go_on[1]}) ::close(fd);
}

}  // namespace
}  // namespace vorna::content

namespace vorna::content {
namespace {

TEST(CollectPathsInScope, DropsOnlyBlockedPathsUnderTheRootAndOutsideTheOther) {
    const auto under = [](std::string folder) {
        return [folder](std::string_view path) { return core::path_key_within(path, folder); };
    };
    core::ExclusionFilter filter("/r", {}, {}, [](std::string_view) { return false; }, under("/r/secret"));
    const std::vector<std::string> paths = {"/r/a.txt", "/r/secret/b.txt", "/r/secret/keep/c.txt", "/elsewhere/secret/d",
                                            "/r/e.txt"};
    EXPECT_EQ(collect_paths_in_scope(paths, "/r", "/r/secret/keep", filter),
              (std::vector<std::string>{"/r/a.txt", "/r/secret/keep/c.txt", "/elsewhere/secret/d", "/r/e.txt"}));
    // A filter that blocks nothing, as on this platform, keeps every path.
    core::ExclusionFilter open("/r", {}, {}, [](std::string_view) { return false; }, [](std::string_view) { return false; });
    EXPECT_EQ(collect_paths_in_scope(paths, "/r", "/r/other", open), paths);
}

}  // namespace
}  // namespace vorna::content

namespace vorna::content {
namespace {

TEST(SearchLookups, UnlistedPairsThenTheOthersAndTheFirstCaseVariant) {
    const std::vector<StringPair> first = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    const std::vector<StringPair> second = {{"b", "9"}};
    const std::vector<std::string> listed = {"b", "C"};
    EXPECT_EQ(next_unlisted_pair(first, second, listed),
              (std::vector<StringPair>{{"a", "1"}, {"c", "3"}, {"b", "9"}}));

    const std::vector<std::string> entries = {"docs", "/Home/Docs", "/home/DOCS", "/home/docs/x"};
    const std::vector<std::string> wanted = {"/home/docs"};
    // Relative entries are passed over, and one already taken as it is spelled.
    EXPECT_EQ(first_case_variant(entries, std::vector<std::string>{"/Home/Docs"}, wanted), "/home/DOCS");
    EXPECT_EQ(first_case_variant(entries, std::vector<std::string>{}, wanted), "/Home/Docs");
    EXPECT_EQ(first_case_variant(entries, entries, wanted), std::nullopt);
}

}  // namespace
}  // namespace vorna::content
