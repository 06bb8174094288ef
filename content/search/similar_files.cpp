#include "content/search/similar_files.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/search/content_searcher.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"

namespace vorna::content {

namespace {

struct BestScore {
    std::int64_t size = 0;
    float score = std::numeric_limits<float>::lowest();
    double modified = 0;
};

class SimilarMatcher {
public:
    SimilarMatcher(std::string_view source, std::span<const std::vector<float>> source_vectors)
        : source_(core::native_path(source)), source_vectors_(source_vectors) {}

    void score_row(const std::string& path, std::int64_t size, std::span<const float> vector, double modified) {
        if (core::native_path(path) == source_) return;
        float score = std::numeric_limits<float>::lowest();
        for (const std::vector<float>& source_vector : source_vectors_) {
            const float similarity = cosine_similarity(source_vector, vector);
            // A damaged vector's NaN or infinity never reaches the sort.
            if (std::isfinite(similarity)) score = std::max(score, similarity);
        }
        auto [at, inserted] = best_.try_emplace(path, BestScore{.size = size, .modified = modified});
        at->second.score = std::max(at->second.score, score);
    }

    const std::unordered_map<std::string, BestScore>& best() const { return best_; }

private:
    std::string source_;
    std::span<const std::vector<float>> source_vectors_;
    std::unordered_map<std::string, BestScore> best_;
};

}  // namespace

std::vector<std::vector<float>> find_source_vectors(std::span<const FragmentRow> rows, std::string_view source,
                                                    bool any_kind) {
    const std::string wanted = core::native_path(source);
    std::vector<std::vector<float>> vectors;
    for (const FragmentRow& row : rows) {
        if (vectors.size() >= source_vector_limit) break;
        if (!any_kind && row.kind == VectorKind::SoundPiece) continue;
        if (core::native_path(row.path) == wanted) vectors.push_back(row.vector);
    }
    return vectors;
}

std::optional<std::vector<SimilarFile>> similar_files(const ContentSearcher& searcher, std::string_view folder,
                                                      std::string_view source, std::size_t limit) {
    if (!searcher.embedder()) return std::nullopt;
    const core::ScopeWalker walker{core::read_mount_points()};
    const ScopeExclusions base = searcher.exclusions();
    ContentIndex& index = searcher.index();
    if (!is_indexed_and_current(index, walker, base, source)) return std::nullopt;
    const std::string scope = resolve_scope_folder(folder, base.folders);

    auto fragments = index.fragments_under(scope);
    const std::vector<FragmentRow> fragment_rows = fragments ? std::move(*fragments) : std::vector<FragmentRow>{};
    std::vector<std::vector<float>> sources = find_source_vectors(fragment_rows, source, false);
    if (auto own = index.file_vector(source); own && *own) {
        sources.insert(sources.begin(), decode_vector(**own));
        if (sources.size() > source_vector_limit) sources.resize(source_vector_limit);
    }
    if (sources.empty()) sources = find_source_vectors(fragment_rows, source, true);
    if (sources.empty()) return std::nullopt;

    SimilarMatcher matcher(source, sources);
    if (auto vectors = index.vectors_under(scope)) {
        for (const VectorRow& row : *vectors) matcher.score_row(row.path, row.size, row.vector, row.modified);
    }
    for (const FragmentRow& row : fragment_rows) matcher.score_row(row.path, row.size, row.vector, row.modified);

    const ScopeExclusions exclusions = scope_exclusions(base, scope);
    ResultFilter filter(exclusions);
    filter.roots = indexed_roots_with(index, scope);

    std::vector<std::pair<std::string, BestScore>> ranked(matcher.best().begin(), matcher.best().end());
    std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) {
        if (a.second.score != b.second.score) return a.second.score > b.second.score;
        if (a.second.modified != b.second.modified) return a.second.modified > b.second.modified;
        return a.first < b.first;
    });
    std::vector<SimilarFile> result;
    for (const auto& [path, best] : ranked) {
        if (result.size() >= limit) break;
        if (filter.is_excluded(path)) continue;
        core::Entry entry = indexed_file_entry(path, best.size, best.modified);
        if (!stamp_matches_file(walker, exclusions.folders, entry)) continue;
        result.push_back(SimilarFile{.entry = std::move(entry), .score = best.score});
    }
    return result;
}

}  // namespace vorna::content
