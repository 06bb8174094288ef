#pragma once
// Word moves in a line of UTF-8 text (character steps are base's grapheme steps). Words
// follow ICU's word rules (so "don't", "1,234.5" and a run of Hangul syllables are one word
// each, ideographs split by dictionary); emoji count as words, white space and punctuation
// separate them, and a full stop between letters ends a word (a file name's extension).

#include <cstddef>
#include <string_view>

namespace kelv {

// Where ctrl-left goes from byte offset `at`: the start of the word before it (skipping the
// separators in between), or 0.
size_t previous_word_start(std::string_view text, size_t at);
// Where ctrl-right goes from `at`: the end of the word after it, or the end of the text.
size_t next_word_end(std::string_view text, size_t at);

}  // namespace kelv
