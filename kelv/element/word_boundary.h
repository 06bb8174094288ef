#pragma once
// Caret movement in a line of UTF-8 text. A character step covers one user-perceived
// character (a grapheme cluster: a letter with its combining marks, a decomposed Hangul
// syllable, an emoji joined with zero-width joiners). A word is a run of letters, digits
// and underscores (any script); everything else separates words.

#include <cstddef>
#include <string_view>

namespace kelv {

// Where ctrl-left goes from byte offset `at`: the start of the word before it (skipping the
// separators in between), or 0.
size_t previous_word_start(std::string_view text, size_t at);
// Where ctrl-right goes from `at`: the end of the word after it, or the end of the text.
size_t next_word_end(std::string_view text, size_t at);
// The start of the character before byte offset `at`, and the end of the one after it.
size_t previous_grapheme(std::string_view text, size_t at);
size_t next_grapheme(std::string_view text, size_t at);

}  // namespace kelv
