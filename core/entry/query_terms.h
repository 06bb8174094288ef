#pragma once
// The few routines that carry kind filters and quoted phrases through a search text.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// The value of the first "kind:" word, lower-cased ("kind:" alone gives an
// empty text); none when no word is one.
std::optional<std::string> kind_filter_value(std::span<const std::string> words);

// Splits at white space; a pair of double quotes keeps what lies between them
// (white space included) in one term, and a quote without a partner is dropped.
std::vector<std::string> split_query_terms(std::string_view text);

// True for words that begin with kind:, size:, modified:, modified-range: or tag:.
bool is_query_filter_token(std::string_view word);

}  // namespace vorna::core
