// What a content hit shows: the document's text collapsed for display, and
// the query words found in it: an excerpt near the first match, the page of
// that match, how often the words occur and whether they occur as a phrase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorna::core {

struct ContentMatch {
    // At most 240 characters of the collapsed text, starting near the first match.
    std::string snippet;
    // 1-based, when the text has form-feed pages.
    std::optional<std::uint32_t> page;
    // Occurrences of the terms, counted without overlap.
    std::uint64_t hits = 0;
    // The words occur one after the other, in query order.
    bool phrase = false;

    bool operator==(const ContentMatch&) const = default;
};

inline constexpr std::size_t snippet_char_limit = 240;
// How far before the first match a snippet may start.
inline constexpr std::size_t snippet_lead_chars = 40;

// White-space runs collapsed to one space, none at either end, at most 240 characters.
std::string normalize_extracted_text(std::string_view text);

// `terms` and `words` come folded (`fold_text`): the query's unique words and
// its words in order. None when there is no term, or some term is empty or
// does not occur.
std::optional<ContentMatch> content_match_snippets(std::span<const std::string> terms,
                                                   std::span<const std::string> words, std::string_view text);

// What content hits are ranked by: the `hits` and `phrase` that
// content_match_snippets gives for the same input, found without the
// per-character tables a snippet needs, so that ranking many documents costs
// one pass over each text.
struct ContentMatchKeys {
    std::uint64_t hits = 0;
    bool phrase = false;

    bool operator==(const ContentMatchKeys&) const = default;
};

// None exactly where content_match_snippets answers none.
std::optional<ContentMatchKeys> content_match_keys(std::span<const std::string> terms,
                                                   std::span<const std::string> words, std::string_view text);

} // namespace vorna::core
