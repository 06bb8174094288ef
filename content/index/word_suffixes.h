// Word suffixes: a second token form of the stored texts, beside the bigrams,
// kept in the contentless FTS5 table `suffix`. Each word of two or more
// characters gives one token per character but its last: the rest of the
// word from there, at most `suffix_token_chars` characters; a word of one
// character gives itself. A query word is then one prefix term (a longer
// one a phrase of its full-length tokens) whose list holds exactly the
// places where the word starts inside an index word, where
// its bigram phrase needs the positions of all its bigrams, each of which a
// common word shares with many others. Token n of a text stands where bigram
// token n stands in `gram`, so offsets in both tables mean the same places.
//
// An index made before the table existed has its rows filled in batches by
// `fill_suffix_rows`; until the meta key "suffix-rows" says the fill is
// complete, queries keep to the bigrams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "content/sqlite/connection.h"

namespace vorna::content {

inline constexpr std::size_t suffix_token_chars = 10;
inline constexpr std::string_view suffix_rows_key = "suffix-rows";
inline constexpr std::string_view suffix_table_sql =
    "CREATE VIRTUAL TABLE IF NOT EXISTS suffix USING fts5(suffixes, content='', tokenize='ascii');\n";

// The tokens of all words of the text, separated by single spaces.
std::string suffixes_text(std::string_view text);

// Both stored forms of a text from one pass over its words: `grams` equals
// grams_text(text), `suffixes` suffixes_text(text).
struct IndexTokens {
    std::string grams;
    std::string suffixes;
};
IndexTokens index_tokens(std::string_view text);

// One phrase per word: a prefix term of the word, or the word itself when it
// has one character; a word longer than `suffix_token_chars` the phrase of
// its tokens of that length, which match together exactly where the whole
// word stands. Joined by " AND ". None when some term is not exactly one
// index word.
std::optional<std::string> build_suffix_match_query(std::span<const std::string> terms);

// The row of one text from its tokens, inside the caller's write
// transaction. The delete
// reads the text still stored in `body`, since a contentless table is told
// which tokens to drop; it does nothing for a text that has no row yet.
IndexResult<void> write_suffix_row(Connection& connection, std::int64_t id, std::string suffixes);
IndexResult<void> delete_suffix_row(Connection& connection, std::int64_t id);

// Whether every stored text has its suffix row.
IndexResult<bool> suffix_rows_complete(Connection& connection);

// Adds the rows of up to `batch` texts that lack them, the lowest ids after
// `after` first, and moves `after` past them; true, with the fill marked
// complete, when no text is left without its row. Runs inside the caller's
// write transaction, so a batch is stored whole or not at all.
IndexResult<bool> fill_suffix_rows(Connection& connection, std::int64_t& after, std::size_t batch);

// Marks the fill complete when no text is stored yet (a new index); failures
// are dropped, the fill then runs.
void mark_empty_index_suffixed(Connection& connection);

}  // namespace vorna::content
