#include "core/search/content_match.h"

#include <unicode/uchar.h>

#include <string.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "base/utf8.h"
#include "core/naming/fold.h"
#include "core/naming/unicode.h"

namespace vorna::core {

namespace {

using Chars = std::vector<char32_t>;

constexpr char32_t form_feed = U'\f';
// Short ASCII terms ("cat") must stand alone; longer ones match inside words.
constexpr std::size_t standalone_term_length = 4;
// Between two words of a phrase at most this many characters, none of them
// a letter or digit.
constexpr std::size_t phrase_gap_limit = 3;

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    const auto code = static_cast<UChar32>(c);
    return u_hasBinaryProperty(code, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(code) & U_GC_N_MASK) != 0;
}

// Hangul jamo written one by one compose with the letter before them as
// the index's fold composes them (a leading and a vowel jamo into a
// syllable, a syllable without a final and a final jamo into one with it),
// which folding one character at a time cannot see. Without this a text
// whose syllable is followed by a separate final jamo would match a word
// the index holds as another syllable. None when the two do not compose.
std::optional<char32_t> hangul_composed(char32_t before, char32_t c) {
    constexpr char32_t syllables = 0xAC00, leads = 0x1100, vowels = 0x1161, finals = 0x11A7;
    constexpr char32_t lead_count = 19, vowel_count = 21, final_count = 28;
    if (before >= leads && before < leads + lead_count && c >= vowels && c < vowels + vowel_count) {
        return syllables + ((before - leads) * vowel_count + (c - vowels)) * final_count;
    }
    if (before >= syllables && before < syllables + lead_count * vowel_count * final_count &&
        (before - syllables) % final_count == 0 && c > finals && c < finals + final_count) {
        return before + (c - finals);
    }
    return std::nullopt;
}

// The non-empty runs between white space, joined with one space.
void append_collapsed(std::span<const char32_t> text, Chars& out) {
    bool space_pending = false;
    for (const char32_t c : text) {
        if (is_white_space(c)) {
            space_pending = !out.empty();
            continue;
        }
        if (space_pending) out.push_back(U' ');
        space_pending = false;
        out.push_back(c);
    }
}

std::string utf8_of(std::span<const char32_t> chars) {
    std::string out;
    out.reserve(chars.size());
    for (const char32_t c : chars) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            base::append_utf8(out, c);
        }
    }
    return out;
}

// The collapsed text, and for paged text where each non-empty page starts
// in it with its number.
struct CollapsedText {
    Chars chars;
    std::vector<std::pair<std::size_t, std::uint32_t>> pages;
};

CollapsedText collapse_pages(std::string_view text) {
    const Chars all = to_code_points(text);
    CollapsedText collapsed;
    collapsed.chars.reserve(all.size());
    // A form feed byte never occurs inside a longer UTF-8 sequence, so the
    // bytes tell as well as the characters, and faster.
    if (text.find(static_cast<char>(form_feed)) == std::string_view::npos) {
        append_collapsed(all, collapsed.chars);
        return collapsed;
    }
    std::uint32_t page = 1;
    auto from = all.begin();
    for (;;) {
        const auto end = std::find(from, all.end(), form_feed);
        Chars piece;
        append_collapsed(std::span(from, end), piece);
        if (!piece.empty()) {
            if (!collapsed.chars.empty()) collapsed.chars.push_back(U' ');
            collapsed.pages.emplace_back(collapsed.chars.size(), page);
            collapsed.chars.insert(collapsed.chars.end(), piece.begin(), piece.end());
        }
        if (end == all.end()) break;
        if (page < std::numeric_limits<std::uint32_t>::max()) ++page;
        from = end + 1;
    }
    return collapsed;
}

// The folded characters, each with the index of the collapsed character it
// came from. ASCII text folds one character to one, so it keeps no table.
struct FoldedText {
    Chars chars;
    std::vector<std::size_t> origin;

    std::size_t origin_of(std::size_t folded_index) const {
        return origin.empty() ? folded_index : origin[folded_index];
    }
};

char32_t lower_ascii_char(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

FoldedText fold_chars(const Chars& collapsed) {
    FoldedText folded;
    if (std::ranges::all_of(collapsed, [](char32_t c) { return c < 0x80; })) {
        folded.chars.resize(collapsed.size());
        std::ranges::transform(collapsed, folded.chars.begin(), lower_ascii_char);
        return folded;
    }
    folded.chars.reserve(collapsed.size());
    folded.origin.reserve(collapsed.size());
    std::string one;
    for (std::size_t i = 0; i < collapsed.size(); ++i) {
        const char32_t c = collapsed[i];
        // ASCII folds to lower case; Hangul syllables and CJK ideographs
        // fold to themselves and compose with nothing before them (as
        // fold_collapsed also takes them), which spares the folding of each
        // character of Korean text.
        if (c < 0x80 || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x4E00 && c <= 0x9FFF)) {
            folded.chars.push_back(lower_ascii_char(c));
            folded.origin.push_back(i);
            continue;
        }
        one.clear();
        base::append_utf8(one, c);
        for (const char32_t f : to_code_points(fold_text(one))) {
            if (!folded.chars.empty()) {
                if (const auto composed = hangul_composed(folded.chars.back(), f)) {
                    folded.chars.back() = *composed;
                    continue;
                }
            }
            folded.chars.push_back(is_white_space(f) ? U' ' : f);
            folded.origin.push_back(i);
        }
    }
    return folded;
}

class TermFinder {
  public:
    explicit TermFinder(const Chars& text) : text_(text) {}

    bool occurs_at(const Chars& term, std::size_t at) const {
        return at + term.size() <= text_.size() && std::equal(term.begin(), term.end(), text_.begin() + at);
    }
    bool stands_alone(std::size_t at, std::size_t length) const {
        return (at == 0 || !is_alphanumeric(text_[at - 1])) &&
               (at + length >= text_.size() || !is_alphanumeric(text_[at + length]));
    }
    static bool must_stand_alone(const Chars& term) {
        return term.size() < standalone_term_length && std::ranges::all_of(term, [](char32_t c) { return c < 0x80; });
    }
    // The first occurrence at or after `from`, under the stand-alone rule when it applies.
    std::optional<std::size_t> find(const Chars& term, std::size_t from) const {
        const bool alone = must_stand_alone(term);
        for (auto at = text_.begin() + static_cast<std::ptrdiff_t>(std::min(from, text_.size()));;) {
            at = std::search(at, text_.end(), term.begin(), term.end());
            if (at == text_.end()) return std::nullopt;
            const auto index = static_cast<std::size_t>(at - text_.begin());
            if (!alone || stands_alone(index, term.size())) return index;
            ++at;
        }
    }
    // The words from `next` on follow one another from `at`, each right
    // after the one before or after a short gap of no letters or digits.
    bool follows(std::span<const Chars> words, std::size_t at) const {
        if (words.empty()) return true;
        for (std::size_t gap = 0; gap <= phrase_gap_limit && at + gap <= text_.size(); ++gap) {
            if (gap > 0 && is_alphanumeric(text_[at + gap - 1])) break;
            if (occurs_at(words.front(), at + gap) && follows(words.subspan(1), at + gap + words.front().size()))
                return true;
        }
        return false;
    }

  private:
    const Chars& text_;
};

bool is_phrase(const TermFinder& finder, std::span<const std::string> words) {
    if (words.size() < 2 || words.front().empty()) return false;
    std::vector<Chars> chars;
    chars.reserve(words.size());
    for (const std::string& word : words)
        chars.push_back(to_code_points(word));
    for (std::optional<std::size_t> at = finder.find(chars.front(), 0); at; at = finder.find(chars.front(), *at + 1)) {
        if (finder.follows(std::span(chars).subspan(1), *at + chars.front().size())) return true;
    }
    return false;
}

// Replaces the last character of `out` by its composition with `c`, as
// fold_chars does; false when they do not compose.
bool append_hangul_composed(std::string& out, char32_t c) {
    // Every jamo and syllable that composes takes three bytes.
    if (out.size() < 3) return false;
    char32_t before = 0;
    if (base::decode_utf8(out, out.size() - 3, before) != 3) return false;
    const std::optional<char32_t> composed = hangul_composed(before, c);
    if (!composed) return false;
    out.resize(out.size() - 3);
    base::append_utf8(out, *composed);
    return true;
}

// The collapsed text folded, in UTF-8: the same characters as the folded
// sequence of content_match_snippets. False, with `out` unfinished, when the
// text is not valid UTF-8.
bool fold_collapsed(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    std::string folded;
    bool started = false;
    bool space_pending = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        char32_t c = byte;
        const std::size_t length = byte < 0x80 ? 1 : base::decode_utf8(text, at, c);
        if (length == 0) return false;
        // Hangul syllables and CJK ideographs are no white space and fold to themselves.
        if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x4E00 && c <= 0x9FFF)) {
            if (space_pending) out.push_back(' ');
            space_pending = false;
            started = true;
            out.append(text, at, length);
            at += length;
            continue;
        }
        if (is_white_space(c)) {
            space_pending = started;
            at += length;
            continue;
        }
        if (space_pending) out.push_back(' ');
        space_pending = false;
        started = true;
        if (byte < 0x80) {
            out.push_back(static_cast<char>(lower_ascii_char(c)));
        } else {
            fold_text_to(text.substr(at, length), folded);
            for (std::size_t f = 0; f < folded.size();) {
                char32_t folded_char = static_cast<unsigned char>(folded[f]);
                const std::size_t folded_length = folded_char < 0x80 ? 1 : base::decode_utf8(folded, f, folded_char);
                if (is_white_space(folded_char)) {
                    out.push_back(' ');
                } else if (!append_hangul_composed(out, folded_char)) {
                    out.append(folded, f, folded_length);
                }
                f += folded_length;
            }
        }
        at += length;
    }
    return true;
}

// TermFinder's rules over folded UTF-8. A valid UTF-8 term can only match
// where a character starts, so byte offsets stand in for character indices.
class Utf8TermFinder {
  public:
    explicit Utf8TermFinder(std::string_view text) : text_(text) {}

    static bool must_stand_alone(std::string_view term) {
        return term.size() < standalone_term_length &&
               std::ranges::all_of(term, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }
    std::size_t find(std::string_view term, std::size_t from) const {
        const bool alone = must_stand_alone(term);
        for (std::size_t at = from;; ++at) {
            at = find_bytes(term, at);
            if (at == std::string_view::npos || !alone || stands_alone(at, term.size())) return at;
        }
    }
    bool follows(std::span<const std::string> words, std::size_t at) const {
        if (words.empty()) return true;
        std::size_t position = at;
        for (std::size_t gap = 0; gap <= phrase_gap_limit; ++gap) {
            if (gap > 0) {
                if (position >= text_.size()) break;
                const auto [c, length] = char_at(position);
                if (is_alphanumeric(c)) break;
                position += length;
            }
            if (text_.substr(position).starts_with(words.front()) &&
                follows(words.subspan(1), position + words.front().size()))
                return true;
        }
        return false;
    }

  private:
    // memmem rather than a first-byte scan: in Korean text most characters
    // share a lead byte with the term's first.
    std::size_t find_bytes(std::string_view term, std::size_t from) const {
        if (from > text_.size()) return std::string_view::npos;
        const void* found = ::memmem(text_.data() + from, text_.size() - from, term.data(), term.size());
        return found == nullptr ? std::string_view::npos
                                : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
    }
    std::pair<char32_t, std::size_t> char_at(std::size_t at) const {
        char32_t c = static_cast<unsigned char>(text_[at]);
        const std::size_t length = c < 0x80 ? 1 : base::decode_utf8(text_, at, c);
        return {c, length};
    }
    bool stands_alone(std::size_t at, std::size_t length) const {
        return (at == 0 || !is_alphanumeric(char_at(base::previous_char_boundary(text_, at)).first)) &&
               (at + length >= text_.size() || !is_alphanumeric(char_at(at + length).first));
    }

    std::string_view text_;
};

} // namespace

std::string normalize_extracted_text(std::string_view text) {
    Chars collapsed;
    append_collapsed(to_code_points(text), collapsed);
    if (collapsed.size() > snippet_char_limit) collapsed.resize(snippet_char_limit);
    return utf8_of(collapsed);
}

std::optional<ContentMatch> content_match_snippets(std::span<const std::string> terms,
                                                   std::span<const std::string> words, std::string_view text) {
    if (terms.empty()) return std::nullopt;
    const CollapsedText collapsed = collapse_pages(text);
    const FoldedText folded = fold_chars(collapsed.chars);
    const TermFinder finder(folded.chars);

    ContentMatch match;
    std::size_t first_match = folded.chars.size();
    for (const std::string& term_text : terms) {
        const Chars term = to_code_points(term_text);
        if (term.empty() || term.size() > folded.chars.size()) return std::nullopt;
        std::optional<std::size_t> at = finder.find(term, 0);
        if (!at) return std::nullopt;
        first_match = std::min(first_match, *at);
        for (; at; at = finder.find(term, *at + term.size()))
            ++match.hits;
    }
    match.phrase = is_phrase(finder, words);

    const std::size_t position = folded.origin_of(first_match);
    for (const auto& [start, page] : collapsed.pages) {
        if (start > position) break;
        match.page = page;
    }
    std::size_t start = 0;
    if (position > snippet_lead_chars) {
        start = position - snippet_lead_chars;
        const auto space = std::find(collapsed.chars.begin() + static_cast<std::ptrdiff_t>(start),
                                     collapsed.chars.begin() + static_cast<std::ptrdiff_t>(position), U' ');
        if (space != collapsed.chars.begin() + static_cast<std::ptrdiff_t>(position))
            start = static_cast<std::size_t>(space - collapsed.chars.begin()) + 1;
    }
    const std::size_t length = std::min(snippet_char_limit, collapsed.chars.size() - start);
    match.snippet = utf8_of(std::span(collapsed.chars).subspan(start, length));
    return match;
}

std::optional<ContentMatchKeys> content_match_keys(std::span<const std::string> terms,
                                                   std::span<const std::string> words, std::string_view text) {
    if (terms.empty()) return std::nullopt;
    const auto valid = [](const std::string& piece) { return base::is_valid_utf8(piece); };
    thread_local std::string folded;
    if (!std::ranges::all_of(terms, valid) || !std::ranges::all_of(words, valid) || !fold_collapsed(text, folded)) {
        // Invalid bytes read as U+FFFD there; rare enough to take the long way.
        auto match = content_match_snippets(terms, words, text);
        if (!match) return std::nullopt;
        return ContentMatchKeys{.hits = match->hits, .phrase = match->phrase};
    }
    const Utf8TermFinder finder(folded);
    ContentMatchKeys keys;
    for (const std::string& term : terms) {
        if (term.empty()) return std::nullopt;
        std::size_t at = finder.find(term, 0);
        if (at == std::string_view::npos) return std::nullopt;
        for (; at != std::string_view::npos; at = finder.find(term, at + term.size()))
            ++keys.hits;
    }
    if (words.size() >= 2 && !words.front().empty()) {
        const std::string& first = words.front();
        for (std::size_t at = finder.find(first, 0); at != std::string_view::npos; at = finder.find(first, at + 1)) {
            if (finder.follows(words.subspan(1), at + first.size())) {
                keys.phrase = true;
                break;
            }
        }
    }
    return keys;
}

} // namespace vorna::core
