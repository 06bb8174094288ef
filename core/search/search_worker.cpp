#include "core/search/search_worker.h"

#include <algorithm>
#include <thread>

#include "core/fs/open_file.h"
#include "core/naming/fold.h"
#include "core/naming/natural_order.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "core/search/content_match.h"
#include "core/search/document_text.h"

namespace vorna::core {

namespace {

bool cancel_requested(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_acquire); }

bool is_text_document_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::optional<TextKind> kind = text_kind_of_extension(name.substr(dot + 1));
    return kind == TextKind::PlainText || kind == TextKind::Markup;
}

// Every folded word is in the folded name; `folded` is the caller's buffer.
bool name_holds_words(std::string_view name, std::span<const std::string> folded_words, std::string& folded) {
    if (folded_words.empty()) return true;
    fold_text_to(name, folded);
    return std::ranges::all_of(folded_words,
                               [&](const std::string& word) { return folded.find(word) != std::string::npos; });
}

// Gathers the items whose names hold the query's words and that pass its
// terms, until the limit.
class CollectNamesSink final : public FolderSearchSink {
public:
    CollectNamesSink(const SearchQuery& query, const TagLookup& tags, double now, std::uint64_t limit)
        : query_(query), tags_(tags), now_(now), limit_(limit) {}

    bool may_take(std::string_view, std::string_view name) override {
        return name_holds_words(name, query_.unique_words, folded_name_);
    }
    bool refuses_by_name() const override { return !query_.unique_words.empty(); }

    bool take(Entry entry) override {
        if (!name_holds_words(entry.name(), query_.unique_words, folded_name_) ||
            !query_.matches_terms(entry, tags_, now_))
            return false;
        hits.push_back(ContentHit{.entry = std::move(entry)});
        return hits.size() >= limit_;
    }

    std::vector<ContentHit> hits;

private:
    const SearchQuery& query_;
    const TagLookup& tags_;
    double now_;
    std::uint64_t limit_;
    std::string folded_name_;
};

FolderSearchOptions worker_options(const SearchJob& job) {
    return {.excluded = job.excluded,
            .max_hits = search_hit_limit,
            .max_visited = search_visit_limit,
            .now = job.now,
            .show_hidden = job.show_hidden};
}

void run_name_search(const SearchJob& job, const TagLookup& tags) {
    const FolderSearchReport report = stream_folder_search(*job.fs, tags, job.bar_query, job.start_folder,
                                                           worker_options(job), *job.cancel, job.results);
    job.results(SearchFinishedMessage{.report = report, .scanned_directly = false});
}

// Whether the job's searcher answers for the root rather than the direct scan.
bool serves(const SearchJob& job, std::string_view root) {
    if (!job.searcher_folders) return true;
    return std::ranges::any_of(*job.searcher_folders,
                               [&](const std::string& folder) { return path_within(root, folder); });
}

void run_content_search(const SearchJob& job, const TagLookup& tags) {
    SearchQuery query = SearchQuery::parse(job.query_text, job.utc_offset, job.now);
    query.add_kind_term(job.kinds);
    const std::vector<std::string> roots = job.use_roots ? job.roots : std::vector<std::string>{job.start_folder};
    const DirectContentScan direct(worker_options(job), *job.fs);
    const ContentSearcher& searcher = job.searcher ? *job.searcher : direct;

    std::vector<ContentHit> hits;
    FolderSearchReport totals;
    bool scanned_directly = false;
    for (const std::string& root : roots) {
        if (cancel_requested(*job.cancel)) {
            totals.stop = SearchStop::Cancelled;
            break;
        }
        const ContentSearcher& source = serves(job, root) ? searcher : direct;
        SearchBatch batch = source.search(root, query, tags, search_hit_limit, *job.cancel);
        std::ranges::move(batch.hits, std::back_inserter(hits));
        totals.visited += batch.report.visited;
        totals.errors += batch.report.errors;
        if (!totals.first_error) totals.first_error = std::move(batch.report.first_error);
        if (totals.stop == SearchStop::Exhausted) totals.stop = batch.report.stop;
        scanned_directly = scanned_directly || batch.scanned_directly;
    }
    // Roots that overlap give the same file twice in a row.
    const auto repeats = std::ranges::unique(
        hits, [](const ContentHit& a, const ContentHit& b) { return a.entry.path == b.entry.path; });
    hits.erase(repeats.begin(), repeats.end());
    if (hits.size() > search_hit_limit) hits.resize(search_hit_limit);

    totals.hits = hits.size();
    SearchHitsMessage message;
    message.hits.reserve(hits.size());
    for (ContentHit& hit : hits) message.hits.push_back(SearchHit{.hit = std::move(hit)});
    job.results(std::move(message));
    job.results(SearchFinishedMessage{.report = std::move(totals), .scanned_directly = scanned_directly});
}

} // namespace

std::size_t send_hit_batch(std::vector<Entry> batch, const SearchBarQuery& query, const TagLookup& tags,
                           const SearchResultSender& send) {
    const std::size_t count = batch.size();
    SearchHitsMessage message;
    message.hits.reserve(count);
    for (Entry& entry : batch) {
        SearchHit hit;
        if (!query.words.empty() && tags) {
            for (std::string& tag : tags(entry.path)) {
                const bool holds_word = std::ranges::any_of(
                    query.words, [&](const std::string& word) { return contains_ignoring_spaces(tag, word); });
                if (holds_word) hit.tags.push_back(std::move(tag));
            }
        }
        hit.hit.entry = std::move(entry);
        message.hits.push_back(std::move(hit));
    }
    // A closed channel means nobody waits for these any more: they are dropped.
    (void)send(std::move(message));
    return count;
}

bool StreamBatchSink::may_take(std::string_view folder, std::string_view name) {
    // The batch of a folder goes once an item of another folder is met, as
    // take would send it; the items of one folder share their parent.
    if (folder != walked_folder_) {
        walked_folder_ = folder;
        std::string parent = path_parent(join_path(folder, name)).value_or(std::string());
        if (folder_ != parent) {
            send_batch();
            folder_ = std::move(parent);
        }
    }
    // A word missing from the name may still be in a tag.
    if (query_.words.empty() || tags_) return true;
    fold_text_to(name, folded_name_);
    for (std::size_t i = 0; i < query_.words.size(); ++i) {
        // A record put together by hand may lack the folded forms.
        std::string unfolded_word;
        const std::string& folded_word =
            i < query_.folded_words.size() ? query_.folded_words[i] : (unfolded_word = fold_text(query_.words[i]));
        if (folded_name_.find(folded_word) == std::string::npos) return false;
    }
    return true;
}

bool StreamBatchSink::take(Entry entry) {
    std::string folder = path_parent(entry.path).value_or(std::string());
    if (folder_ != folder) {
        send_batch();
        folder_ = std::move(folder);
    }
    if (query_.matches_item(entry, tags_, now_)) {
        batch_.push_back(std::move(entry));
        if (batch_.size() >= hit_batch_size || sent_ + batch_.size() >= max_hits_) send_batch();
    }
    return sent_ >= max_hits_;
}

void StreamBatchSink::send_batch() {
    if (batch_.empty()) return;
    sent_ += send_hit_batch(std::exchange(batch_, {}), query_, tags_, send_);
}

bool ScanContentsSink::may_take(std::string_view, std::string_view name) { return is_text_document_name(name); }

bool ScanContentsSink::take(Entry entry) {
    if (!entry.is_file || !is_text_document_name(entry.name()) || !query_.matches_terms(entry, tags_, now_))
        return false;
    ++counted_;
    // Only a regular file is opened, without blocking: a FIFO or device
    // planted in the tree cannot hold the scan.
    FsResult<OpenRegularFile> file = open_regular_file(entry.path);
    if (file) {
        if (std::optional<std::string> text = read_text_document(entry.path, std::move(file->fd))) {
            if (!query_.unique_words.empty()) {
                if (std::optional<ContentMatch> match = content_match_snippets(query_.unique_words, query_.words, *text))
                    hits_.push_back(ContentHit{.entry = std::move(entry),
                                               .detail = std::move(match->snippet),
                                               .page = match->page,
                                               .match_count = match->hits,
                                               .near = match->phrase});
            } else if (!trim_white_space(*text).empty()) {
                hits_.push_back(ContentHit{.entry = std::move(entry), .detail = normalize_extracted_text(*text)});
            }
        }
    }
    return counted_ >= scanned_file_limit;
}

std::vector<ContentHit> ScanContentsSink::take_sorted_hits() {
    std::ranges::stable_sort(hits_, [](const ContentHit& a, const ContentHit& b) {
        if (a.near != b.near) return a.near;
        if (a.match_count != b.match_count) return a.match_count > b.match_count;
        return natural_compare(a.entry.name(), b.entry.name()) == std::strong_ordering::less;
    });
    return std::exchange(hits_, {});
}

FolderSearchReport stream_folder_search(const LocalFileSystem& fs, const TagLookup& tags, const SearchBarQuery& query,
                                        std::string_view start, const FolderSearchOptions& options,
                                        const std::atomic<bool>& cancel, const SearchResultSender& send) {
    if (query.words.empty() && query.filters.empty()) return {};
    StreamBatchSink sink(query, tags, options.now, options.max_hits, send);
    EnterEveryFolder every_folder;
    FolderSearchReport report = search_folders(fs, start, options, cancel, every_folder, {}, sink);
    sink.finish();
    report.hits = sink.sent();
    return report;
}

SearchBatch scan_folder_contents(const FolderSearchOptions& options, const LocalFileSystem& fs, std::string_view root,
                                 const SearchQuery& query, const TagLookup& tags, std::uint64_t limit,
                                 const std::atomic<bool>& cancel) {
    SearchBatch batch{.scanned_directly = true};
    if (!query.has_content()) return batch;
    ScanContentsSink sink(query, tags, options.now);
    EnterEveryFolder every_folder;
    batch.report = search_folders(fs, root, options, cancel, every_folder, {}, sink);
    // The sink stops only at its own limit.
    if (batch.report.stop == SearchStop::SinkStopped) batch.report.stop = SearchStop::VisitLimit;
    batch.hits = sink.take_sorted_hits();
    if (batch.hits.size() > limit) batch.hits.resize(limit);
    return batch;
}

SearchBatch collect_name_search_hits(const FolderSearchOptions& options, const LocalFileSystem& fs,
                                     std::string_view folder, const SearchQuery& query, const TagLookup& tags,
                                     std::uint64_t limit, const std::atomic<bool>& cancel) {
    SearchBatch batch;
    if (!query.has_content() || limit == 0) return batch;
    CollectNamesSink sink(query, tags, options.now, limit);
    EnterEveryFolder every_folder;
    batch.report = search_folders(fs, folder, options, cancel, every_folder, {}, sink);
    std::ranges::stable_sort(sink.hits, [](const ContentHit& a, const ContentHit& b) {
        const std::strong_ordering order = natural_compare(a.entry.name(), b.entry.name());
        return order != 0 ? order < 0 : a.entry.path < b.entry.path;
    });
    batch.hits = std::move(sink.hits);
    batch.report.hits = batch.hits.size();
    return batch;
}

void ui_search_worker(SearchJob job) {
    {
        const TagLookup tags = std::move(job.tags);
        if (job.content_mode) run_content_search(job, tags);
        else run_name_search(job, tags);
    }
    // The shared handles go before the result channel closes, so that a
    // reader that sees the end knows the worker holds nothing of its own.
    job.searcher.reset();
    job.fs.reset();
    job.cancel.reset();
    job.results = nullptr;
}

void start_search_worker(SearchJob job) { std::thread(ui_search_worker, std::move(job)).detach(); }

} // namespace vorna::core
