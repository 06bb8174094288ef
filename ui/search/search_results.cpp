#include "ui/search/search_results.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <utility>

#include "core/naming/natural_order.h"
#include "core/text/counted_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::ui {

namespace {

// The sending end: answers false once the model has let the inbox go.
core::SearchResultSender inbox_sender(const std::shared_ptr<SearchInbox>& inbox) {
    return [weak = std::weak_ptr<SearchInbox>(inbox)](core::SearchMessage message) {
        const std::shared_ptr<SearchInbox> open = weak.lock();
        if (!open) return false;
        const std::lock_guard lock(open->mutex);
        open->messages.push_back(std::move(message));
        return true;
    };
}

} // namespace

SearchResults SearchResults::start(SearchStart request, std::shared_ptr<const core::LocalFileSystem> fs,
                                   core::TagLookup tags, std::shared_ptr<const core::ContentSearcher> searcher,
                                   const SearchWorkerStarter& start_worker) {
    SearchResults results;
    results.query = core::SearchBarQuery::parse(request.text, request.utc_offset, request.started_at);
    results.query.add_kind_term(request.kinds);
    results.request = std::move(request);
    if (results.query.words.empty() && results.query.filters.empty()) return results;

    results.cancel_ = std::make_shared<std::atomic<bool>>(false);
    results.inbox_ = std::make_shared<SearchInbox>();
    const SearchStart& r = results.request;
    core::SearchJob job{.results = inbox_sender(results.inbox_),
                        .start_folder = r.folder,
                        .query_text = r.text,
                        .excluded = r.excluded,
                        .roots = r.reach_all ? r.indexed_folders : std::vector<std::string>{},
                        .use_roots = r.content && r.reach_all,
                        .now = r.started_at,
                        .utc_offset = r.utc_offset,
                        .kinds = r.kinds,
                        .content_mode = r.content,
                        .show_hidden = r.show_hidden,
                        .bar_query = results.query,
                        .fs = std::move(fs),
                        .tags = std::move(tags),
                        .cancel = results.cancel_,
                        .searcher = std::move(searcher)};
    if (!job.searcher && r.index_searcher) {
        job.searcher = r.index_searcher;
        job.searcher_folders = r.index_folders;
    }
    results.status = SearchRunStatus::Running;
    start_worker(std::move(job));
    return results;
}

SearchResults& SearchResults::operator=(SearchResults&& other) noexcept {
    if (this != &other) {
        if (cancel_) cancel_->store(true);
        request = std::move(other.request);
        query = std::move(other.query);
        hits = std::move(other.hits);
        selection = std::move(other.selection);
        anchor = other.anchor;
        status = other.status;
        message = std::move(other.message);
        outcome = std::move(other.outcome);
        unindexed_partial = other.unindexed_partial;
        cancel_ = std::move(other.cancel_);
        inbox_ = std::move(other.inbox_);
    }
    return *this;
}

SearchResults::~SearchResults() {
    if (cancel_) cancel_->store(true);
}

void SearchResults::stop() {
    if (cancel_) cancel_->store(true);
    if (status == SearchRunStatus::Running) status = SearchRunStatus::Stopped;
}

bool SearchResults::merge_and_sort() {
    if (!inbox_) return false;
    std::vector<core::SearchMessage> waiting;
    {
        const std::lock_guard lock(inbox_->mutex);
        waiting.swap(inbox_->messages);
    }
    for (core::SearchMessage& arrived : waiting) {
        if (auto* batch = std::get_if<core::SearchHitsMessage>(&arrived)) {
            std::ranges::move(batch->hits, std::back_inserter(hits));
            continue;
        }
        auto& finished = std::get<core::SearchFinishedMessage>(arrived);
        unindexed_partial = finished.scanned_directly;
        // A stopped run keeps saying so; its late end changes nothing else.
        if (status == SearchRunStatus::Running) {
            if (finished.report.first_error && hits.empty()) {
                status = SearchRunStatus::DoneWithMessage;
                message = finished.report.first_error;
            } else {
                status = SearchRunStatus::Done;
            }
        }
        if (!request.content) {
            std::set<std::string> selected_paths;
            for (std::size_t index : selection) selected_paths.insert(hits[index].hit.entry.path);
            std::ranges::stable_sort(hits, [](const core::SearchHit& a, const core::SearchHit& b) {
                return core::natural_compare(a.hit.entry.name(), b.hit.entry.name()) < 0;
            });
            selection.clear();
            for (std::size_t index = 0; index < hits.size(); ++index) {
                if (selected_paths.contains(hits[index].hit.entry.path)) selection.insert(index);
            }
            anchor = selection.empty() ? std::nullopt : std::optional(*selection.begin());
        }
        outcome = std::move(finished.report);
    }
    return !waiting.empty();
}

void SearchResults::select(std::size_t index, bool extend, bool toggle) {
    if (index >= hits.size()) return;
    if (extend && anchor) {
        selection.clear();
        for (std::size_t i = std::min(*anchor, index); i <= std::max(*anchor, index); ++i) selection.insert(i);
    } else if (toggle) {
        if (!selection.erase(index)) selection.insert(index);
        anchor = index;
    } else {
        selection = {index};
        anchor = index;
    }
}

void SearchResults::select_relative(std::int64_t step, bool extend) {
    if (hits.empty()) return;
    if (selection.empty()) {
        select(step < 0 ? hits.size() - 1 : 0, false, false);
        return;
    }
    const std::int64_t last = static_cast<std::int64_t>(hits.size()) - 1;
    const std::int64_t target = std::clamp(static_cast<std::int64_t>(*selection.rbegin()) + step, std::int64_t{0}, last);
    select(static_cast<std::size_t>(target), extend, false);
}

const core::SearchHit* SearchResults::first_selected() const {
    if (selection.empty() || *selection.begin() >= hits.size()) return nullptr;
    return &hits[*selection.begin()];
}

std::optional<MediaItem> SearchResults::selected_media() const {
    // A name hit says nothing about where in the media the match lies, and
    // of many selected hits none is the one to play.
    if (!request.content || selection.size() != 1) return std::nullopt;
    const core::SearchHit* hit = first_selected();
    if (hit == nullptr) return std::nullopt;
    const core::MediaKind kind = core::media_kind_of(hit->hit.entry.path);
    if (kind == core::MediaKind::None) return std::nullopt;
    std::optional<double> moment = hit->hit.seconds;
    if (moment && !(std::isfinite(*moment) && *moment >= 0)) moment.reset();
    return MediaItem{.moment = moment, .path = hit->hit.entry.path, .kind = kind};
}

std::optional<std::string> search_outcome_note(const SearchResults& results, core::UiLanguage language) {
    if (!results.outcome) return std::nullopt;
    std::vector<std::string> parts;
    const core::FolderSearchReport& report = *results.outcome;
    if (report.hits >= core::search_hit_limit) {
        parts.push_back(core::fill_text(language, core::text::first_results_only, {{"n", std::to_string(core::search_hit_limit)}}));
    }
    if (report.stop == core::SearchStop::VisitLimit) parts.emplace_back(core::ui_text(language, core::text::some_places_searched));
    if (results.unindexed_partial) parts.emplace_back(core::ui_text(language, core::text::unindexed_read_directly));
    if (!report.skipped_folders.empty()) {
        parts.push_back(core::fill_text(language, core::text::unreadable_folders_skipped,
                                        {{"n", std::to_string(report.skipped_folders.size())}}));
    }
    if (parts.empty()) return std::nullopt;
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) joined += " " + parts[i];
    return joined;
}

} // namespace vorna::ui
