// Character bigrams: the token form in which the index stores texts and in
// which queries are asked, so that any substring of a word of two or more
// characters is found in any script without a language's tokenizer.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

// The words (runs of letters and digits) of the folded text, as code points.
std::vector<std::u32string> split_index_words(std::string_view text);

// (1,2), (2,3), ... of a word; a one-character word gives itself.
std::vector<std::string> word_bigrams(std::u32string_view word);

// All tokens of all words, separated by single spaces: the stored column.
std::string grams_text(std::string_view text);

// One phrase per word of every term, joined by " AND "; none when no term has
// a word.
std::optional<std::string> build_match_query(std::span<const std::string> terms);

}  // namespace vorna::content
