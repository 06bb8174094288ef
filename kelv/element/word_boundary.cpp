#include "kelv/element/word_boundary.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/utf8.h"

namespace kelv {

namespace {

struct Segment {
    size_t start, end;
};

// A code point of `text` at byte offset `at`, or U+FFFD for bytes that are not UTF-8.
UChar32 code_point_at(std::string_view text, size_t at, size_t& next) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(at);
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    next = static_cast<size_t>(i);
    return c < 0 ? 0xFFFD : c;
}

UChar32 code_point_before(std::string_view text, size_t at) {
    if (at == 0) return 0;
    size_t start = vorna::base::previous_char_boundary(text, at), next;
    return code_point_at(text, start, next);
}

// ICU's word rules give words, numbers, runs of kana and ideographs, and leave spaces,
// punctuation and symbols without a word status. Emoji count as words here, so that a word
// move steps over them like over any other thing typed.
bool has_emoji(std::string_view text, Segment s) {
    for (size_t at = s.start, next; at < s.end; at = next) {
        UChar32 c = code_point_at(text, at, next);
        if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) || u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR))
            return true;
    }
    return false;
}

// A full stop between two letters ends a word here although the word rules join across it
// ("report.txt"): a caret moving by words stops before a file name's extension. Between
// digits it stays inside the number ("1.5", "v2.0").
void split_at_letter_stops(std::string_view text, Segment s, std::vector<Segment>& words) {
    size_t start = s.start;
    for (size_t at = s.start; at < s.end; ++at) {
        if (text[at] != '.' || at == start || at + 1 >= s.end) continue;
        size_t next;
        if (!u_isalpha(code_point_before(text, at)) || !u_isalpha(code_point_at(text, at + 1, next))) continue;
        words.push_back({start, at});
        start = at + 1;
    }
    words.push_back({start, s.end});
}

struct BreakIteratorCloser {
    void operator()(icu::BreakIterator* iterator) const { delete iterator; }
};

// The words of one line of text, in order, as byte ranges.
std::vector<Segment> words_of(std::string_view text) {
    std::vector<Segment> words;
    if (text.empty()) return words;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator, BreakIteratorCloser> iterator(
        U_SUCCESS(status) ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status) : nullptr);
    if (U_SUCCESS(status) && iterator) iterator->setText(utext, status);
    if (U_FAILURE(status) || !iterator) {
        // Without ICU's rules the whole line is one word: moves go to the ends.
        if (utext) utext_close(utext);
        words.push_back({0, text.size()});
        return words;
    }
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        Segment s{static_cast<size_t>(start), static_cast<size_t>(end)};
        if (iterator->getRuleStatus() >= UBRK_WORD_NONE_LIMIT) split_at_letter_stops(text, s, words);
        else if (has_emoji(text, s)) words.push_back(s);
    }
    utext_close(utext);
    return words;
}

}  // namespace

size_t previous_word_start(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    auto words = words_of(text);
    for (auto it = words.rbegin(); it != words.rend(); ++it)
        if (it->start < at) return it->start;
    return 0;
}

size_t next_word_end(std::string_view text, size_t at) {
    for (const auto& w : words_of(text))
        if (w.end > at) return w.end;
    return text.size();
}

}  // namespace kelv
