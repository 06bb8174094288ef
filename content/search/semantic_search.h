// Files close in meaning to a query: the query's vector against every stored
// document vector and media fragment under the folder, the best vector of
// each file kept, the files within a band of the best one returned.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "content/extract/media_engines.h"
#include "content/index/index_records.h"
#include "core/entry/entry.h"

namespace vorna::content {

class ContentSearcher;

struct SemanticCandidate {
    core::Entry entry;
    // The fragment's time, for scenes and sound pieces.
    std::optional<double> seconds;
    // The plain cosine of the winning vector.
    float similarity = 0;
    VectorKind kind = VectorKind::Document;

    bool operator==(const SemanticCandidate&) const = default;
};

// Decides, by the stored path, whether a row is scored at all.
using VectorRowFilter = std::function<bool(std::string_view path)>;

// Cosine of two vectors of one non-zero length, accumulated in f32; 0 for
// vectors of different lengths or with a zero norm.
float cosine_similarity(std::span<const float> a, std::span<const float> b);

// The state all rows of one search are scored against.
class SemanticMatcher {
public:
    SemanticMatcher(VectorRowFilter row_filter, std::vector<float> query, SimilarityThresholds thresholds,
                    std::optional<std::vector<float>> reference_mean, float margin)
        : row_filter_(std::move(row_filter)), query_(std::move(query)), thresholds_(thresholds),
          reference_mean_(std::move(reference_mean)), margin_(margin) {}

    void score_row(const std::string& path, std::int64_t size, std::span<const float> vector, double modified,
                   double seconds, VectorKind kind, bool has_seconds);

    // Adjusted score descending, then path; non-finite scores never get here.
    std::vector<std::pair<float, SemanticCandidate>> ranked() const;

private:
    VectorRowFilter row_filter_;
    std::vector<float> query_;
    SimilarityThresholds thresholds_;
    std::optional<std::vector<float>> reference_mean_;
    float margin_;
    std::unordered_map<std::string, std::pair<float, SemanticCandidate>> best_;
};

// The mean of the reference phrases' vectors for the embedder's model: how
// generic a sound piece is. Made once per model id and process; none when a
// phrase fails to embed.
std::optional<std::vector<float>> reference_mean(const Embedder& embedder);

// At most `limit` candidates in their final order; empty when there is no
// ready embedder or the query cannot be embedded.
std::vector<SemanticCandidate> semantic_search(const ContentSearcher& searcher, std::string_view folder,
                                               std::string_view query_text, std::size_t limit, bool had_text_hits,
                                               const VectorRowFilter& row_filter);

}  // namespace vorna::content
