// SQL functions, usable in a statement that matches the gram table, that let
// a query rank on the index's positions without reading the stored texts:
//   `match_instances(gram)`: how many instances of the MATCH expression's
//   phrases the row holds.
//   `match_follows(gram, chain)`: 1 when instances of the phrases named by
//   `chain` (their 0-based numbers in the expression, in order, separated by
//   spaces) lie one after another, each starting right where the one before
//   ends or one token later; 0 otherwise. A number followed by "/" and a
//   length takes that many tokens as the phrase's extent in place of its own
//   size (a prefix term of `suffix` stands for a word as long as its
//   bigrams). A word of two or more characters is
//   one phrase of its bigrams, so this holds wherever the words follow one
//   another in the text, whether apart (the next word starts the next token)
//   or run together (one bigram bridges them).
//   `match_ranks(gram, chain)`: both at once, as
//   match_instances * 2 + match_follows, from one walk of the positions.
#pragma once

#include "content/sqlite/connection.h"

namespace vorna::content {

inline constexpr const char* match_instances_function = "match_instances";
inline constexpr const char* match_follows_function = "match_follows";
inline constexpr const char* match_ranks_function = "match_ranks";

// Registers the functions on the connection; once per connection.
IndexResult<void> register_match_instances(Connection& connection);

} // namespace vorna::content
