// The search worker behind the search field, and the sinks that turn the
// folder search walk into results: the streaming name search, which sends
// hits in batches while the walk runs; the direct content scan, which reads
// the text of matching files; and the collecting name search of the content
// searcher. The worker reports over a result channel that the caller hands
// in as a send function, so that core needs no executor.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/entry/entry.h"
#include "core/fs/local_file_system.h"
#include "core/query/search_bar_query.h"
#include "core/query/search_query.h"
#include "core/search/folder_search.h"

namespace vorna::core {

// One content hit: where the text matched, or, for a semantic hit, why the
// file is close in meaning.
struct ContentHit {
    Entry entry;
    // The time of a matched scene or sound piece.
    std::optional<double> seconds;
    // The snippet of a text hit, the reason of a semantic hit.
    std::string detail;
    std::optional<std::uint32_t> page;
    std::uint64_t match_count = 0;
    // The query words occur as a phrase.
    bool near = false;
    // The vector kind of a semantic hit plus one; 0 for none.
    std::uint8_t semantic_kind = 0;

    bool operator==(const ContentHit&) const = default;
};

// The result of one searcher call: the hits and the walk's report.
struct SearchBatch {
    std::vector<ContentHit> hits;
    FolderSearchReport report;
    // The folder was scanned directly rather than answered by the content index.
    bool scanned_directly = false;

    bool operator==(const SearchBatch&) const = default;
};

// A row of the result list. A name-search hit carries only its entry (in
// `hit`) and the item's tags that contain a query word; a content hit its
// match details and no tags.
struct SearchHit {
    ContentHit hit;
    std::vector<std::string> tags;

    bool operator==(const SearchHit&) const = default;
};

// The messages of one search, in order: any number of hits messages, then
// one finished message.
struct SearchHitsMessage {
    std::vector<SearchHit> hits;
    bool operator==(const SearchHitsMessage&) const = default;
};
struct SearchFinishedMessage {
    FolderSearchReport report;
    // False for a name search; whether some root was scanned directly for a content search.
    bool scanned_directly = false;
    bool operator==(const SearchFinishedMessage&) const = default;
};
using SearchMessage = std::variant<SearchHitsMessage, SearchFinishedMessage>;

// The sending end of the result channel; answers false when the receiver has
// gone, and the message is then dropped.
using SearchResultSender = std::function<bool(SearchMessage)>;

// The most hits a name search streams, and the most items any walk of the
// search field hands on.
inline constexpr std::uint64_t search_hit_limit = 5000;
inline constexpr std::uint64_t search_visit_limit = 300000;
inline constexpr std::size_t hit_batch_size = 64;
// The direct content scan reads the text of at most this many files.
inline constexpr std::uint64_t scanned_file_limit = 2000;

// Sends the items as one hits message, each with those of its tags that
// contain one of the query's plain words; gives the number of items.
std::size_t send_hit_batch(std::vector<Entry> batch, const SearchBarQuery& query, const TagLookup& tags,
                           const SearchResultSender& send);

// The name search's sink: items that match the query gather into batches,
// one folder and at most 64 hits each, sent as they fill; the walk is asked
// to stop once `max_hits` have been sent.
class StreamBatchSink final : public FolderSearchSink {
public:
    StreamBatchSink(const SearchBarQuery& query, const TagLookup& tags, double now, std::uint64_t max_hits,
                    const SearchResultSender& send)
        : query_(query), tags_(tags), now_(now), max_hits_(max_hits), send_(send) {}

    bool may_take(std::string_view folder, std::string_view name) override;
    // A word missing from the name may still be in a tag.
    bool refuses_by_name() const override { return !query_.words.empty() && !tags_; }
    bool take(Entry entry) override;
    // Sends what is left of the current batch.
    void finish() { send_batch(); }
    std::uint64_t sent() const { return sent_; }

private:
    void send_batch();

    const SearchBarQuery& query_;
    const TagLookup& tags_;
    double now_;
    std::uint64_t max_hits_;
    const SearchResultSender& send_;
    std::optional<std::string> folder_;
    std::vector<Entry> batch_;
    std::uint64_t sent_ = 0;
    // The folder of the walk's last item, and a buffer for folding names.
    std::string walked_folder_;
    std::string folded_name_;
};

// The direct content scan's sink: plain-text and markup files that pass the
// query's terms are read, and those whose text holds the query's words (or,
// for a query of terms only, any text) become hits.
class ScanContentsSink final : public FolderSearchSink {
public:
    ScanContentsSink(const SearchQuery& query, const TagLookup& tags, double now)
        : query_(query), tags_(tags), now_(now) {}

    bool may_take(std::string_view folder, std::string_view name) override;
    bool refuses_by_name() const override { return true; }
    bool take(Entry entry) override;
    // The hits in their order: phrases first, then more matches, then by name.
    std::vector<ContentHit> take_sorted_hits();

private:
    const SearchQuery& query_;
    const TagLookup& tags_;
    double now_;
    std::uint64_t counted_ = 0;
    std::vector<ContentHit> hits_;
};

// The name search of the search field: walks the start folder, streaming
// hits through `send`; the report's `hits` is the number sent. A query
// without words or filters walks nothing.
FolderSearchReport stream_folder_search(const LocalFileSystem& fs, const TagLookup& tags, const SearchBarQuery& query,
                                        std::string_view start, const FolderSearchOptions& options,
                                        const std::atomic<bool>& cancel, const SearchResultSender& send);

// The direct content scan of one root: at most `limit` hits in their order.
// A query without words or terms scans nothing.
SearchBatch scan_folder_contents(const FolderSearchOptions& options, const LocalFileSystem& fs, std::string_view root,
                                 const SearchQuery& query, const TagLookup& tags, std::uint64_t limit,
                                 const std::atomic<bool>& cancel);

// The name search of a content search over a folder that has nothing
// indexed: the items whose names hold every word of the query and that pass
// its terms, at most `limit`, in natural name order.
SearchBatch collect_name_search_hits(const FolderSearchOptions& options, const LocalFileSystem& fs,
                                     std::string_view folder, const SearchQuery& query, const TagLookup& tags,
                                     std::uint64_t limit, const std::atomic<bool>& cancel);

// Answers a content search for one root folder.
class ContentSearcher {
public:
    virtual ~ContentSearcher() = default;
    virtual SearchBatch search(std::string_view root, const SearchQuery& query, const TagLookup& tags,
                               std::uint64_t limit, const std::atomic<bool>& cancel) const = 0;
};

// The searcher used when the content index serves no search: the direct scan.
class DirectContentScan final : public ContentSearcher {
public:
    DirectContentScan(FolderSearchOptions options, const LocalFileSystem& fs) : options_(std::move(options)), fs_(fs) {}
    SearchBatch search(std::string_view root, const SearchQuery& query, const TagLookup& tags, std::uint64_t limit,
                       const std::atomic<bool>& cancel) const override {
        return scan_folder_contents(options_, fs_, root, query, tags, limit, cancel);
    }

private:
    FolderSearchOptions options_;
    const LocalFileSystem& fs_;
};

// What one search worker is given; the worker owns it.
struct SearchJob {
    SearchResultSender results;
    // The folder a name search walks, and a content search's only root
    // unless `use_roots` is set.
    std::string start_folder;
    // The search field's raw text (content search).
    std::string query_text;
    std::vector<std::string> excluded;
    std::vector<std::string> roots;
    bool use_roots = false;
    double now = 0;
    std::int32_t utc_offset = 0;
    KindSet kinds = 0;
    bool content_mode = false;
    bool show_hidden = false;
    // The search bar's parsed query (name search).
    SearchBarQuery bar_query;
    std::shared_ptr<const LocalFileSystem> fs;
    TagLookup tags;
    std::shared_ptr<const std::atomic<bool>> cancel;
    // None: the direct scan.
    std::shared_ptr<const ContentSearcher> searcher;
    // The folders the searcher answers for (a root within one of them); the
    // other roots are scanned directly. None: it answers for every root.
    std::optional<std::vector<std::string>> searcher_folders;
};

// The worker's body: runs the name or content search of the job, sends its
// messages and lets go of everything the job shared, the result channel last.
void ui_search_worker(SearchJob job);

// Runs `ui_search_worker` on a new detached thread.
void start_search_worker(SearchJob job);

} // namespace vorna::core
