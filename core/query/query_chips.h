#pragma once
// The chips of the search header: each recognised part of the query, which
// the user can remove from the search text.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/query/natural_phrases.h"

namespace vorna::core {

enum class ChipKind : std::uint8_t {
    FilterWord = 0, // a filter word as typed; `token` is the word
    Phrase = 1,     // a recognised phrase; `span` says where it stands
};

struct QueryChip {
    ChipKind kind = ChipKind::FilterWord;
    // Characters (Unicode scalar values) of the query text; phrases only.
    CharSpan span;
    std::string label;
    std::string token;
    // The token's `is_filter_token` category: 0 kind, 1 date, 2 size, 3 tag.
    std::uint8_t category = 0;
    bool operator==(const QueryChip&) const = default;
};

// The query text without the phrases of the chips, its white space
// collapsed to single spaces.
std::string query_plain_text(std::string_view text, std::span<const QueryChip> chips);

// The query text without one chip: a phrase by its span, any other chip by
// every white-space separated word equal to its token.
std::string remove_query_chip(std::string_view text, const QueryChip& chip);

} // namespace vorna::core
