#include "ui/search/search_results.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <utility>

#include "core/naming/natural_order.h"
#include "core/text/placeholders.h"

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
    const core::SearchHit* hit = first_selected();
    if (hit == nullptr) return std::nullopt;
    const core::MediaKind kind = core::media_kind_of(hit->hit.entry.path);
    if (kind == core::MediaKind::None) return std::nullopt;
    std::optional<double> moment = hit->hit.seconds;
    if (moment && !(std::isfinite(*moment) && *moment >= 0)) moment.reset();
    return MediaItem{.moment = moment, .path = hit->hit.entry.path, .kind = kind};
}

namespace {

struct NoteTexts {
    std::string_view first_n, some_places, not_indexed, skipped;
};

// By language, in the catalog's order of languages.
constexpr std::array<NoteTexts, 6> note_texts{{
    {"결과가 많아 처음 {n}개만 보입니다.", "항목이 많아 일부 위치만 검색했습니다.",
     "색인하지 않은 폴더라 일부 파일만 직접 읽어 검색했습니다.", "읽을 수 없는 폴더 {n}개를 건너뛰었습니다."},
    {"Showing only the first {n} results because there are many.",
     "Only some locations were searched because there are many items.",
     "This folder is not indexed, so only some files were read directly.", "Skipped {n} folders that could not be read."},
    {"結果が多いため、先頭の{n}件のみ表示しています。", "項目が多いため、一部の場所のみ検索しました。",
     "このフォルダはインデックスされていないため、一部のファイルのみ直接読み込みました。",
     "読み込めなかったフォルダ{n}件をスキップしました。"},
    {"Se muestran solo los primeros {n} resultados porque hay muchos.",
     "Solo se buscó en algunas ubicaciones porque hay muchos elementos.",
     "Esta carpeta no está indexada, por lo que solo se leyeron directamente algunos archivos.",
     "Se omitieron {n} carpetas que no se pudieron leer."},
    {"Seuls les {n} premiers résultats sont affichés, car ils sont nombreux.",
     "Seuls certains emplacements ont été parcourus, car il y a beaucoup d'éléments.",
     "Ce dossier n'est pas indexé, donc seuls certains fichiers ont été lus directement.",
     "{n} dossiers illisibles ont été ignorés."},
    {"Wegen der großen Anzahl werden nur die ersten {n} Ergebnisse angezeigt.",
     "Wegen der großen Anzahl an Objekten wurden nur einige Orte durchsucht.",
     "Dieser Ordner ist nicht indiziert, daher wurden nur einige Dateien direkt gelesen.",
     "{n} Ordner, die nicht gelesen werden konnten, wurden übersprungen."},
}};

} // namespace

std::optional<std::string> search_outcome_note(const SearchResults& results, core::UiLanguage language) {
    if (!results.outcome) return std::nullopt;
    const NoteTexts& texts = note_texts[static_cast<std::size_t>(language) % note_texts.size()];
    std::vector<std::string> parts;
    const core::FolderSearchReport& report = *results.outcome;
    if (report.hits >= core::search_hit_limit) {
        parts.push_back(core::fill_placeholders(texts.first_n, {{"n", std::to_string(core::search_hit_limit)}}));
    }
    if (report.stop == core::SearchStop::VisitLimit) parts.emplace_back(texts.some_places);
    if (results.unindexed_partial) parts.emplace_back(texts.not_indexed);
    if (!report.skipped_folders.empty()) {
        parts.push_back(core::fill_placeholders(texts.skipped, {{"n", std::to_string(report.skipped_folders.size())}}));
    }
    if (parts.empty()) return std::nullopt;
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) joined += " " + parts[i];
    return joined;
}

} // namespace vorna::ui
