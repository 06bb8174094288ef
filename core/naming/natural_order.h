#pragma once
// The natural order of names: texts compared by their folded forms, runs of
// digits by their numeric value, and byte order as the final tie-break.
#include <compare>
#include <span>
#include <string>
#include <string_view>

namespace vorna::core {

// When set, Hangul letters order before all other letters. Start-up writes it
// once, before any comparison runs; it is read without further coordination.
void set_hangul_first(bool on);
bool hangul_first();

// Folds both texts and compares them.
std::strong_ordering natural_compare(std::string_view a, std::string_view b);

// The comparison proper, for callers that fold once and compare many times:
// `a` and `b` are the code points of the folded texts, `unfolded_a` and
// `unfolded_b` the texts they were folded from (for the final tie-break).
std::strong_ordering natural_compare_folded(std::span<const char32_t> a, std::span<const char32_t> b,
                                            std::string_view unfolded_a, std::string_view unfolded_b);

// Appends the natural key of a text: a byte string whose order (bytes
// compared as unsigned, a key that is a prefix of another first) is the
// natural order of the texts, up to the final tie-break on their bytes. For
// callers that sort many texts: each is folded once and compared with
// memcmp. Depends on the Hangul-first flag when the key is made.
void append_natural_key(std::string_view text, std::string& key);

}  // namespace vorna::core
