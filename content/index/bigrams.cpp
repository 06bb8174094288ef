#include "content/index/bigrams.h"

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "core/naming/fold.h"
#include "core/naming/unicode.h"

namespace vorna::content {

namespace {

bool is_word_character(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const auto ch = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(ch, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(ch);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// Calls token(at, length) for each token of a word: its bigrams, or the
// word itself when it has one character.
template <typename F>
void for_each_token(std::u32string_view word, F token) {
    if (word.size() == 1) token(0, 1);
    for (std::size_t i = 0; i + 1 < word.size(); ++i) token(i, 2);
}

// The tokens of one word appended to out, each after a space unless out is empty.
void append_tokens(std::string& out, std::u32string_view word) {
    for_each_token(word, [&](std::size_t at, std::size_t length) {
        if (!out.empty()) out += ' ';
        for (std::size_t i = at; i < at + length; ++i) base::append_utf8(out, word[i]);
    });
}

}  // namespace

std::vector<std::u32string> split_index_words(std::string_view text) {
    std::vector<std::u32string> words;
    std::u32string current;
    for (char32_t c : core::to_code_points(core::fold_text(text))) {
        if (is_word_character(c)) {
            current += c;
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

std::vector<std::string> word_bigrams(std::u32string_view word) {
    std::vector<std::string> tokens;
    for_each_token(word, [&](std::size_t at, std::size_t length) {
        std::string& token = tokens.emplace_back();
        for (std::size_t i = at; i < at + length; ++i) base::append_utf8(token, word[i]);
    });
    return tokens;
}

std::string grams_text(std::string_view text) {
    std::string out;
    for (const std::u32string& word : split_index_words(text)) append_tokens(out, word);
    return out;
}

std::optional<std::string> build_match_query(std::span<const std::string> terms) {
    std::string query;
    bool any = false;
    for (const std::string& term : terms) {
        for (const std::u32string& word : split_index_words(term)) {
            if (any) query += " AND ";
            std::string phrase;
            append_tokens(phrase, word);
            query += '"';
            query += phrase;
            query += '"';
            any = true;
        }
    }
    if (!any) return std::nullopt;
    return query;
}

}  // namespace vorna::content
