// The text half of a content search: the indexed files under a folder whose
// stored text holds every query word, best first, each with a snippet around
// its first match; or, for a query of filter terms only, the indexed text
// files under the folder by name with their whole text as snippet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/index/content_index.h"
#include "core/entry/entry.h"

namespace vorna::content {

struct TextMatchRow {
    core::Entry entry;
    std::string snippet;
    // The page of the first match, for PDF files only.
    std::optional<std::uint32_t> page;
    std::uint64_t match_count = 0;
    // The words occur one right after the other in query order.
    bool phrase = false;

    bool operator==(const TextMatchRow&) const = default;
};

// Decides whether a row may be returned; runs without the index lock held,
// so it may look at the disk.
using TextRowFilter = std::function<bool(const core::Entry&)>;

// How many bodies one hold of the index lock reads: small enough that a
// writer waits only briefly, large enough that the lock is not taken per row.
inline constexpr std::size_t body_read_chunk = 64;

// `words` are the query's unique folded words (the MATCH terms), `ordered_words`
// its folded words in query order (for the phrase test). At most `limit` rows.
IndexResult<std::vector<TextMatchRow>> full_text_query(ContentIndex& index, std::string_view folder,
                                                       std::span<const std::string> words,
                                                       std::span<const std::string> ordered_words, std::size_t limit,
                                                       const TextRowFilter& row_filter);

// Whether a page number is kept for the path: it ends in ".pdf" in any ASCII
// letter case, with the dot starting a character.
bool keeps_page_for(std::string_view path);

}  // namespace vorna::content
