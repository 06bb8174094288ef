#include "content/search/semantic_search.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "content/search/content_searcher.h"
#include "core/naming/unicode.h"
#include "core/scope/mount_table.h"

namespace vorna::content {

namespace {

// Ordinary, unspecific content: a sound piece whose vector lies near their
// mean says little about any query.
constexpr std::string_view reference_phrases[] = {
    "회의록", "여행 계획", "요리 방법", "계약서", "영수증", "날씨", "음악", "운동", "병원 예약", "학교 공지",
    "자동차 수리", "휴대폰 요금", "월세 이체", "강아지 산책", "꽃 사진", "바다 풍경", "산 등산", "고양이",
    "아기 사진", "생일 파티", "결혼식 초대", "은행 대출", "보험 청구", "세금 신고", "이사 준비", "청소 방법",
    "컴퓨터 고장", "비밀번호 변경", "택배 조회", "주식 투자", "영화 감상", "책 추천", "커피", "빵집",
    "운전 면허", "비행기 표", "호텔 예약", "캠핑 장비", "축구 경기", "야구 중계", "뉴스 방송", "강의 녹음",
    "노래 연습", "피아노 연주", "자연의 소리", "빗소리", "새 소리", "박수 소리", "전화 통화", "알람 소리",
    "meeting notes", "travel itinerary", "recipe", "invoice", "weather report", "music playlist",
    "workout plan", "doctor appointment", "school newsletter", "car repair", "phone bill", "dog walking",
    "flower photo", "beach sunset", "mountain hiking", "cat video", "birthday party", "wedding invitation",
    "bank loan", "insurance claim", "tax return", "moving checklist", "cleaning tips", "computer problem",
    "password reset", "package tracking", "stock investing", "movie review", "book recommendation",
    "coffee shop", "driver license", "flight ticket", "hotel booking", "camping gear", "soccer match",
    "baseball game", "news broadcast", "lecture recording", "singing practice", "piano performance",
    "nature sounds", "rain sound", "bird song", "applause", "phone call", "alarm sound",
};
static_assert(std::size(reference_phrases) == 96);

struct ReferenceMeanSlot {
    std::mutex mutex;
    std::string model_id;
    std::shared_ptr<const std::vector<float>> mean;
};

// Never destroyed: a detached search thread may still be ranking when the
// program exits, after the destructors of statics have run.
ReferenceMeanSlot& reference_mean_slot() {
    static ReferenceMeanSlot& slot = *new ReferenceMeanSlot;
    return slot;
}

float threshold_of(const SimilarityThresholds& thresholds, VectorKind kind) {
    switch (kind) {
        case VectorKind::Document: return thresholds.text;
        case VectorKind::Picture: return thresholds.picture;
        case VectorKind::VideoScene: return thresholds.scene;
        case VectorKind::SoundPiece: return thresholds.sound;
    }
    return thresholds.text;
}

float dot(std::span<const float> a, std::span<const float> b) {
    float sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

// One word, as the split at white space counts it.
bool is_single_word(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (char32_t c : core::to_code_points(text)) {
        const bool space = core::is_white_space(c);
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words == 1;
}

}  // namespace

float cosine_similarity(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size() || a.empty()) return 0;
    const float aa = dot(a, a);
    const float bb = dot(b, b);
    if (aa == 0 || bb == 0) return 0;
    return dot(a, b) / (std::sqrt(aa) * std::sqrt(bb));
}

void SemanticMatcher::score_row(const std::string& path, std::int64_t size, std::span<const float> vector,
                                double modified, double seconds, VectorKind kind, bool has_seconds) {
    if (row_filter_ && !row_filter_(path)) return;
    const float similarity = cosine_similarity(query_, vector);
    float adjusted = similarity - threshold_of(thresholds_, kind);
    if (kind == VectorKind::SoundPiece && reference_mean_ && reference_mean_->size() == vector.size()) {
        const float norm2 = dot(vector, vector);
        if (norm2 != 0) adjusted -= std::max(0.0f, dot(*reference_mean_, vector) / std::sqrt(norm2) - 0.6f);
    }
    // A NaN or infinity from a damaged vector must not reach the sort.
    if (!std::isfinite(adjusted)) return;
    if (margin_ > adjusted) return;
    auto found = best_.find(path);
    if (found != best_.end() && found->second.first >= adjusted) return;
    SemanticCandidate candidate{.entry = indexed_file_entry(path, size, modified),
                                .seconds = has_seconds ? std::optional<double>(seconds) : std::nullopt,
                                .similarity = similarity,
                                .kind = kind};
    best_.insert_or_assign(path, std::pair{adjusted, std::move(candidate)});
}

std::vector<std::pair<float, SemanticCandidate>> SemanticMatcher::ranked() const {
    std::vector<std::pair<float, SemanticCandidate>> rows;
    rows.reserve(best_.size());
    for (const auto& [path, scored] : best_) rows.push_back(scored);
    std::ranges::sort(rows, [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second.entry.path < b.second.entry.path;
    });
    return rows;
}

std::optional<std::vector<float>> reference_mean(const Embedder& embedder) {
    ReferenceMeanSlot& slot = reference_mean_slot();
    // Held while the phrases are embedded: concurrent searches wait for one result.
    std::lock_guard lock(slot.mutex);
    const std::string model = embedder.model_id();
    if (slot.mean && slot.model_id == model) return *slot.mean;
    const std::size_t d = embedder.dimensions();
    std::vector<float> sum(d, 0.0f);
    for (std::string_view phrase : reference_phrases) {
        auto vector = embedder.embed_query(phrase);
        if (!vector || vector->size() != d) return std::nullopt;
        for (std::size_t i = 0; i < d; ++i) sum[i] += (*vector)[i] / 96.0f;
    }
    slot.model_id = model;
    slot.mean = std::make_shared<const std::vector<float>>(sum);
    return sum;
}

std::vector<SemanticCandidate> semantic_search(const ContentSearcher& searcher, std::string_view folder,
                                               std::string_view query_text, std::size_t limit, bool had_text_hits,
                                               const VectorRowFilter& row_filter) {
    const Embedder* embedder = searcher.embedder();
    if (!embedder || !embedder->is_ready()) return {};
    auto query = embedder->embed_query(query_text);
    if (!query) return {};
    const SimilarityThresholds thresholds = embedder->thresholds();
    const float margin = had_text_hits && is_single_word(query_text) ? 0.02f : 0.0f;

    const ScopeExclusions base = searcher.exclusions();
    const std::string scope = resolve_scope_folder(folder, base.folders);
    ContentIndex& index = searcher.index();
    auto fragments = index.fragments_under(scope);
    const std::vector<FragmentRow> fragment_rows = fragments ? std::move(*fragments) : std::vector<FragmentRow>{};
    std::optional<std::vector<float>> mean;
    if (std::ranges::any_of(fragment_rows, [](const FragmentRow& row) { return row.kind == VectorKind::SoundPiece; })) {
        mean = reference_mean(*embedder);
    }

    SemanticMatcher matcher(row_filter, std::move(*query), thresholds, std::move(mean), margin);
    if (auto vectors = index.vectors_under(scope)) {
        for (const VectorRow& row : *vectors) {
            matcher.score_row(row.path, row.size, row.vector, row.modified, 0.0, VectorKind::Document, false);
        }
    }
    for (const FragmentRow& row : fragment_rows) {
        matcher.score_row(row.path, row.size, row.vector, row.modified, row.seconds, row.kind,
                          row.kind >= VectorKind::VideoScene);
    }

    const ScopeExclusions exclusions = scope_exclusions(base, scope);
    ResultFilter filter(exclusions);
    filter.roots = indexed_roots_with(index, scope);
    const core::ScopeWalker walker{core::read_mount_points()};
    std::vector<SemanticCandidate> taken;
    std::optional<float> best_score;
    for (auto& [adjusted, candidate] : matcher.ranked()) {
        if (taken.size() >= limit) break;
        if (filter.is_excluded(candidate.entry.path)) continue;
        if (!stamp_matches_file(walker, exclusions.folders, candidate.entry)) continue;
        if (best_score && adjusted < *best_score - thresholds.band) break;
        if (!best_score) best_score = adjusted;
        taken.push_back(std::move(candidate));
    }
    return taken;
}

}  // namespace vorna::content
