#pragma once
// Size comparisons written as phrases ("10MB 이상", "1.5gb보다 큰",
// "bigger than 2 GB") and the "size:" filter words they stand for.
#include <cstddef>
#include <optional>

#include "core/query/phrase_match.h"

namespace vorna::core {

// An amount with a size unit: the position after the unit and the size in
// bytes.
struct SizeAmount {
    std::size_t end = 0;
    double bytes = 0;
    bool operator==(const SizeAmount&) const = default;
};

// Digits with an optional fraction, optional white space, then "kb", "mb",
// "gb" or "tb" in any letter case; units are decimal (1 kb is 1000 bytes).
std::optional<SizeAmount> parse_size_amount(QueryPoints points, std::size_t position);

// A size comparison at `start`, Korean order (an amount, optionally "보다",
// then 큰, 이상, 작은 or 이하) or English order (bigger, larger, greater,
// smaller or less, then "than", then an amount), as a filter word over whole
// bytes: "10mb 이상" gives "size:>9999999". Amounts that are negative, not
// finite or at least 9e18 bytes give nothing.
std::optional<PhraseMatch> match_size_phrase(QueryPoints points, std::size_t start);

} // namespace vorna::core
