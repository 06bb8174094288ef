#include "core/search/search_worker.h"
#include <algorithm>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "core/naming/natural_order.h"
#include "testing/hooked_file_system.h"
#include "testing/real_core_os.h"
#include "test_support/temp_folder.h"
#include "test_support/patience.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An unbounded many-senders, one-receiver channel as the window uses: the
// sending end is a function object, and the receiver sees the end once every
// sender is gone. Dropping the receiver makes every later send answer false.
class ResultChannel {
public:
    SearchResultSender sender() {
        auto token = std::make_shared<SenderToken>(state_);
        return [token](SearchMessage message) {
            std::lock_guard lock(token->state->mutex);
            if (token->state->receiver_gone) return false;
            token->state->queue.push_back(std::move(message));
            token->state->changed.notify_all();
            return true;
        };
    }
    // The next message; none once every sender is gone, or after the wait.
    std::optional<SearchMessage> receive(std::chrono::milliseconds wait = 10s) {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait_for(lock, wait, [&] { return !state_->queue.empty() || state_->senders == 0; });
        if (state_->queue.empty()) return std::nullopt;
        SearchMessage message = std::move(state_->queue.front());
        state_->queue.pop_front();
        return message;
    }
    std::vector<SearchMessage> receive_all() {
        std::vector<SearchMessage> messages;
        while (std::optional<SearchMessage> message = receive()) messages.push_back(std::move(*message));
        return messages;
    }
    bool senders_gone() const {
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0;
    }
    void close_receiver() {
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->queue.clear();
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::deque<SearchMessage> queue;
        std::size_t senders = 0;
        bool receiver_gone = false;
    };
    struct SenderToken {
        explicit SenderToken(std::shared_ptr<State> s) : state(std::move(s)) {
            std::lock_guard lock(state->mutex);
            ++state->senders;
        }
        ~SenderToken() {
            std::lock_guard lock(state->mutex);
            --state->senders;
            state->changed.notify_all();
        }
        std::shared_ptr<State> state;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The hits messages' sizes and entries, and the finished message.
struct Received {
    std::vector<std::size_t> batch_sizes;
    std::vector<SearchHit> hits;
    std::optional<SearchFinishedMessage> finished;
    bool finished_last = true;
};

Received sort_out(const std::vector<SearchMessage>& messages) {
    Received received;
    for (const SearchMessage& message : messages) {
        if (received.finished) received.finished_last = false;
        if (const auto* hits = std::get_if<SearchHitsMessage>(&message)) {
            received.batch_sizes.push_back(hits->hits.size());
            received.hits.insert(received.hits.end(), hits->hits.begin(), hits->hits.end());
        } else {
            received.finished = std::get<SearchFinishedMessage>(message);
        }
    }
    return received;
}

class SearchWorkerTest : public testing::TempFolderTest {
protected:
    std::shared_ptr<const testing::RealCoreOs> os = std::make_shared<testing::RealCoreOs>();
    std::shared_ptr<testing::HookedFileSystem> files = std::make_shared<testing::HookedFileSystem>(*os);
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    ResultChannel channel;

    SearchJob name_job(std::string_view text, const fs::path& start) {
        SearchJob job;
        job.results = channel.sender();
        job.start_folder = start.string();
        job.query_text = std::string(text);
        job.bar_query = SearchBarQuery::parse(text, 0, 1e9);
        job.now = 1e9;
        job.fs = files;
        job.cancel = cancel;
        return job;
    }
    SearchJob content_job(std::string_view text, std::vector<std::string> roots) {
        SearchJob job = name_job(text, temp.path());
        job.content_mode = true;
        job.roots = std::move(roots);
        job.use_roots = true;
        return job;
    }
    std::vector<std::string> hit_names(const std::vector<SearchHit>& hits) const {
        std::vector<std::string> names;
        for (const SearchHit& hit : hits) names.emplace_back(hit.hit.entry.name());
        return names;
    }
};

TEST_F(SearchWorkerTest, NameSearchStreamsBatchesOfOneFolderAndAtMost64ThenFinishes) {
    for (int i = 0; i < 130; ++i) temp.write_file("root/many/report-" + std::to_string(i) + ".txt", "x");
    for (int i = 0; i < 3; ++i) temp.write_file("root/few/Report" + std::to_string(i) + ".md", "x");
    temp.write_file("root/few/other.txt", "x");
    start_search_worker(name_job("report", temp / "root"));

    const Received received = sort_out(channel.receive_all());
    ASSERT_TRUE(received.finished);
    EXPECT_TRUE(received.finished_last);
    EXPECT_TRUE(channel.senders_gone()) << "the worker let go of the channel";
    EXPECT_EQ(received.finished->report.hits, 133u);
    EXPECT_EQ(received.hits.size(), 133u);
    EXPECT_FALSE(received.finished->scanned_directly);
    EXPECT_EQ(received.finished->report.stop, SearchStop::Exhausted);
    std::vector<std::size_t> sizes = received.batch_sizes;
    std::ranges::sort(sizes);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 3, 64, 64}));
    // Each batch holds the hits of one folder.
    std::size_t at = 0;
    for (const std::size_t size : received.batch_sizes) {
        const auto folder = fs::path(received.hits[at].hit.entry.path).parent_path();
        for (std::size_t i = at; i < at + size; ++i)
            EXPECT_EQ(fs::path(received.hits[i].hit.entry.path).parent_path(), folder);
        at += size;
    }
}

TEST_F(SearchWorkerTest, NameSearchOfAVanishedStartFolderSendsOnlyTheFinishedMessage) {
    temp.write_file("root/report.txt", "x");
    const std::string start = (temp / "root").string();
    files->before_list = [&](std::string_view folder) -> std::optional<FsError> {
        if (folder == start) fs::remove_all(temp / "root");
        return std::nullopt;
    };
    start_search_worker(name_job("report", temp / "root"));
    const std::vector<SearchMessage> messages = channel.receive_all();
    ASSERT_EQ(messages.size(), 1u);
    const auto& finished = std::get<SearchFinishedMessage>(messages[0]);
    EXPECT_EQ(finished.report.first_error, "폴더를 찾을 수 없습니다.");
    EXPECT_EQ(finished.report.hits, 0u);
}

TEST_F(SearchWorkerTest, AClosedChannelDropsMessagesAndTheWorkerStillEnds) {
    for (int i = 0; i < 100; ++i) temp.write_file("root/report-" + std::to_string(i) + ".txt", "x");
    channel.close_receiver();
    const std::weak_ptr<const LocalFileSystem> watched = files;
    SearchJob job = name_job("report", temp / "root");
    files.reset();
    start_search_worker(std::move(job));
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (!(channel.senders_gone() && watched.expired()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(channel.senders_gone());
    EXPECT_TRUE(watched.expired()) << "the worker let go of the listing interface";
}

TEST_F(SearchWorkerTest, StreamingStopsAtTheHitLimitAndCarriesTheTagsThatHoldAWord) {
    for (int i = 0; i < 130; ++i) temp.write_file("root/report-" + std::to_string(i) + ".txt", "x");
    temp.write_file("root/plain.txt", "x");
    const std::string tagged = (temp / "root/plain.txt").string();
    const TagLookup tags = [&](std::string_view path) {
        return path == tagged ? std::vector<std::string>{"Quarterly Report", "red"} : std::vector<std::string>{};
    };
    std::vector<SearchMessage> sent;
    const SearchResultSender send = [&](SearchMessage message) {
        sent.push_back(std::move(message));
        return true;
    };
    const SearchBarQuery query = SearchBarQuery::parse("report", 0, 1e9);
    FolderSearchOptions options{.max_hits = 5000, .max_visited = 300000};
    FolderSearchReport report = stream_folder_search(*files, tags, query, (temp / "root").string(), options, *cancel, send);
    Received received = sort_out(sent);
    EXPECT_EQ(report.hits, 131u);
    EXPECT_EQ(report.stop, SearchStop::Exhausted);
    const auto plain =
        std::ranges::find_if(received.hits, [](const SearchHit& h) { return h.hit.entry.name() == "plain.txt"; });
    ASSERT_NE(plain, received.hits.end()) << "a tag holding the word makes a hit";
    EXPECT_EQ(plain->tags, std::vector<std::string>{"Quarterly Report"});

    sent.clear();
    options.max_hits = 100;
    report = stream_folder_search(*files, tags, query, (temp / "root").string(), options, *cancel, send);
    received = sort_out(sent);
    EXPECT_EQ(report.hits, 100u);
    EXPECT_EQ(report.stop, SearchStop::SinkStopped);
    EXPECT_EQ(received.batch_sizes, (std::vector<std::size_t>{64, 36}));

    // A query of neither words nor filters walks nothing.
    sent.clear();
    report = stream_folder_search(*files, tags, SearchBarQuery::parse("  ", 0, 1e9), (temp / "root").string(), options,
                                  *cancel, send);
    EXPECT_EQ(report, FolderSearchReport{});
    EXPECT_TRUE(sent.empty());
}

TEST_F(SearchWorkerTest, ContentScanReadsOnlyRegularTextFilesAndOrdersPhrasesFirst) {
    temp.write_file("root/b-phrase.txt", "the big red dog");
    temp.write_file("root/a-phrase.html", "<p>big</p> red dog");
    temp.write_file("root/more.md", "big dog. red cat. big. dog red. big");
    temp.write_file("root/only-big.txt", "big");
    temp.write_file("root/picture.png", "big red");
    temp.write_file("root/sub/deep.txt", "big red");
    fs::create_symlink(temp / "root/b-phrase.txt", temp / "root/link.txt");
    ASSERT_EQ(::mkfifo((temp / "root/pipe.txt").c_str(), 0600), 0);

    const FolderSearchOptions options{.max_hits = 5000, .max_visited = 300000, .now = 1e9};
    const SearchQuery query = SearchQuery::parse("big red", 0, 1e9);
    const SearchBatch batch = scan_folder_contents(options, *files, (temp / "root").string(), query, {}, 5000, *cancel);
    EXPECT_TRUE(batch.scanned_directly);
    std::vector<std::string> names;
    for (const ContentHit& hit : batch.hits) names.emplace_back(hit.entry.name());
    // Phrases first, then the most matches, then natural name order.
    ASSERT_EQ(names, (std::vector<std::string>{"a-phrase.html", "b-phrase.txt", "deep.txt", "more.md"}));
    EXPECT_EQ(batch.hits[0].detail, "big red dog");
    EXPECT_EQ(batch.hits[1].detail, "the big red dog");
    EXPECT_EQ(batch.hits[1].match_count, 2u);
    EXPECT_TRUE(batch.hits[1].near);
    EXPECT_EQ(batch.hits[3].match_count, 5u);
    EXPECT_FALSE(batch.hits[3].near);

    // Terms without words: every text file that is not blank, with its text.
    temp.write_file("root/sub/blank.txt", " \n\t ");
    const SearchBatch terms_only = scan_folder_contents(options, *files, (temp / "root/sub").string(),
                                                        SearchQuery::parse("size:<100", 0, 1e9), {}, 5000, *cancel);
    ASSERT_EQ(terms_only.hits.size(), 1u);
    EXPECT_EQ(terms_only.hits[0].detail, "big red");

    // No words and no terms: nothing is walked.
    const SearchBatch empty = scan_folder_contents(options, *files, (temp / "root").string(), SearchQuery::parse("", 0, 1e9),
                                                   {}, 5000, *cancel);
    EXPECT_EQ(empty, SearchBatch{.scanned_directly = true});
}

TEST_F(SearchWorkerTest, ContentScanStopsAfter2000FilesAndKeepsTheHitLimit) {
    for (int i = 0; i < 2010; ++i) temp.write_file("root/n" + std::to_string(i) + ".txt", "needle");
    const FolderSearchOptions options{.max_hits = 5000, .max_visited = 300000, .now = 1e9};
    const SearchBatch batch = scan_folder_contents(options, *files, (temp / "root").string(),
                                                   SearchQuery::parse("needle", 0, 1e9), {}, 1500, *cancel);
    EXPECT_EQ(batch.report.stop, SearchStop::VisitLimit);
    EXPECT_EQ(batch.report.visited, 2000u);
    ASSERT_EQ(batch.hits.size(), 1500u);
    EXPECT_TRUE(std::ranges::is_sorted(batch.hits, [](const ContentHit& a, const ContentHit& b) {
        return natural_compare(a.entry.name(), b.entry.name()) < 0;
    })) << "natural name order after equal matches";
}

TEST_F(SearchWorkerTest, ContentSearchMergesRootsAndStopsBeforeTheNextRootOnCancel) {
    temp.write_file("one/alpha.txt", "needle here");
    temp.write_file("two/beta.txt", "needle there");
    const std::string one = (temp / "one").string();
    const std::string two = (temp / "two").string();

    start_search_worker(content_job("needle", {one, two, one}));
    Received received = sort_out(channel.receive_all());
    ASSERT_TRUE(received.finished);
    EXPECT_EQ(received.batch_sizes, std::vector<std::size_t>{3});
    EXPECT_EQ(hit_names(received.hits), (std::vector<std::string>{"alpha.txt", "beta.txt", "alpha.txt"}));
    EXPECT_TRUE(received.hits[0].tags.empty());
    EXPECT_EQ(received.hits[0].hit.detail, "needle here");
    EXPECT_EQ(received.finished->report.hits, 3u);
    EXPECT_EQ(received.finished->report.visited, 3u);
    EXPECT_TRUE(received.finished->scanned_directly);

    // The same root twice in a row gives its single hit once.
    start_search_worker(content_job("needle", {one, one}));
    received = sort_out(channel.receive_all());
    EXPECT_EQ(hit_names(received.hits), std::vector<std::string>{"alpha.txt"});

    // A searcher that cancels the search while it runs: the next root is not searched.
    struct CancellingSearcher final : ContentSearcher {
        std::shared_ptr<std::atomic<bool>> cancel;
        mutable std::vector<std::string> roots;
        SearchBatch search(std::string_view root, const SearchQuery&, const TagLookup&, std::uint64_t,
                           const std::atomic<bool>&) const override {
            roots.emplace_back(root);
            cancel->store(true, std::memory_order_release);
            return SearchBatch{.report = {.visited = 7}};
        }
    };
    auto searcher = std::make_shared<CancellingSearcher>();
    searcher->cancel = cancel;
    SearchJob job = content_job("needle", {one, two});
    job.searcher = searcher;
    ResultChannel second;
    job.results = second.sender();
    ui_search_worker(std::move(job));
    received = sort_out(second.receive_all());
    EXPECT_EQ(searcher->roots, std::vector<std::string>{one});
    ASSERT_TRUE(received.finished);
    EXPECT_EQ(received.finished->report.stop, SearchStop::Cancelled);
    EXPECT_EQ(received.finished->report.visited, 7u);
    EXPECT_FALSE(received.finished->scanned_directly);
}

TEST_F(SearchWorkerTest, ContentSearchWithoutWordsOrTermsSendsEmptyResultsWithoutWalking) {
    temp.write_file("one/alpha.txt", "needle");
    SearchJob job = content_job("", {(temp / "one").string()});
    job.kinds = 0xFFFF;
    start_search_worker(std::move(job));
    const std::vector<SearchMessage> messages = channel.receive_all();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(std::get<SearchHitsMessage>(messages[0]), SearchHitsMessage{});
    EXPECT_EQ(std::get<SearchFinishedMessage>(messages[1]), (SearchFinishedMessage{.scanned_directly = true}));
}

TEST_F(SearchWorkerTest, CollectedNameHitsAreInNaturalNameOrderUpToTheLimit) {
    for (std::string_view name : {"file10.txt", "file2.txt", "File1.txt", "other.txt", "sub/file3.md"})
        temp.write_file("root/" + std::string(name), "x");
    const FolderSearchOptions options{.max_visited = 300000, .now = 1e9};
    const SearchQuery query = SearchQuery::parse("FILE", 0, 1e9);
    SearchBatch batch = collect_name_search_hits(options, *files, (temp / "root").string(), query, {}, 10, *cancel);
    std::vector<std::string> names;
    for (const ContentHit& hit : batch.hits) names.emplace_back(hit.entry.name());
    EXPECT_EQ(names, (std::vector<std::string>{"File1.txt", "file2.txt", "file3.md", "file10.txt"}));
    EXPECT_EQ(batch.report.hits, 4u);
    EXPECT_FALSE(batch.scanned_directly);

    batch = collect_name_search_hits(options, *files, (temp / "root").string(), query, {}, 2, *cancel);
    EXPECT_EQ(batch.hits.size(), 2u);
    EXPECT_EQ(batch.report.stop, SearchStop::SinkStopped);
}

} // namespace
} // namespace vorna::core
