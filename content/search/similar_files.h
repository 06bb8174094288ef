// The indexed files whose stored vectors lie closest to those of one given
// file: stored vectors against stored vectors, no embedding call.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/index/index_records.h"
#include "core/entry/entry.h"

namespace vorna::content {

class ContentSearcher;

struct SimilarFile {
    core::Entry entry;
    // The best cosine found for the file.
    float score = 0;

    bool operator==(const SimilarFile&) const = default;
};

// The most vectors of the source compared with every stored vector.
inline constexpr std::size_t source_vector_limit = 4;

// The source's fragment vectors in row order, at most four; sound pieces
// left out unless `any_kind`.
std::vector<std::vector<float>> find_source_vectors(std::span<const FragmentRow> rows, std::string_view source,
                                                    bool any_kind);

// At most `limit` files under the folder, most similar first; none when the
// source is not indexed and current or has no stored vector.
std::optional<std::vector<SimilarFile>> similar_files(const ContentSearcher& searcher, std::string_view folder,
                                                      std::string_view source, std::size_t limit);

}  // namespace vorna::content
