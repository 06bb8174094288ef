#include "kelv/element/word_boundary.h"

#include <glib.h>

#include "base/utf8.h"

#include <algorithm>

namespace kelv {

namespace {

bool is_word_char(gunichar c) { return c == '_' || g_unichar_isalnum(c); }

// The character that starts at `at` and the offset after it; invalid bytes count as
// one separator byte each.
gunichar char_at(std::string_view text, size_t at, size_t& next) {
    gunichar c = g_utf8_get_char_validated(text.data() + at, gssize(text.size() - at));
    if (c == gunichar(-1) || c == gunichar(-2)) {
        next = at + 1;
        return ' ';
    }
    next = at + size_t(g_utf8_skip[static_cast<unsigned char>(text[at])]);
    return c;
}

// The start of the character that ends at `at`.
size_t char_before(std::string_view text, size_t at) {
    size_t start = at - 1;
    while (start > 0 && at - start < 4 && vorna::base::is_continuation_byte(text[start])) --start;
    size_t next;
    char_at(text, start, next);
    return next == at ? start : at - 1;
}

}  // namespace

size_t previous_word_start(std::string_view text, size_t at) {
    if (at > text.size()) at = text.size();
    bool in_word = false;
    while (at > 0) {
        size_t start = char_before(text, at), next;
        bool word = is_word_char(char_at(text, start, next));
        if (in_word && !word) break;
        in_word = in_word || word;
        at = start;
    }
    return at;
}

size_t next_word_end(std::string_view text, size_t at) {
    bool in_word = false;
    while (at < text.size()) {
        size_t next;
        bool word = is_word_char(char_at(text, at, next));
        if (in_word && !word) break;
        in_word = in_word || word;
        at = next;
    }
    return std::min(at, text.size());
}

}  // namespace kelv
