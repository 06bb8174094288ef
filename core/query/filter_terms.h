#pragma once
// The filter words of a search ("kind:", "size:", "modified:",
// "modified-range:", "tag:"): what each one means and how an item is tested
// against it. Every search, the search bar's and the content searches',
// reads filter words through here.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/entry/entry.h"

namespace vorna::core {

// The tag names of an item path; supplied by whoever runs the search.
using TagLookup = std::function<std::vector<std::string>(std::string_view path)>;

// The tags of one item, asked of the lookup the first time a test needs them
// and kept for the rest of that item's tests.
class ItemTags {
  public:
    ItemTags(const TagLookup& lookup, std::string_view path) : lookup_(lookup), path_(path) {}
    const std::vector<std::string>& get();

  private:
    const TagLookup& lookup_;
    std::string_view path_;
    std::optional<std::vector<std::string>> tags_;
};

struct FilterTerm {
    // One or more lower-cased kind names joined by "|" (`kind_matches`).
    struct Kind {
        std::string names;
        bool operator==(const Kind&) const = default;
    };
    // Items with a size below (`less`) or above `bytes`.
    struct Size {
        bool less = false;
        std::uint64_t bytes = 0;
        bool operator==(const Size&) const = default;
    };
    // Items modified at or after now minus `days` days (0 to 36500).
    struct ModifiedWithinDays {
        std::uint32_t days = 0;
        bool operator==(const ModifiedWithinDays&) const = default;
    };
    // Items modified at or after `start` and before `end` (epoch seconds).
    struct ModifiedRange {
        double start = 0;
        double end = 0;
        bool operator==(const ModifiedRange&) const = default;
    };
    // Items with a tag equal to `text` once both are folded and stripped of
    // spaces; `text` is kept as typed.
    struct Tag {
        std::string text;
        bool operator==(const Tag&) const = default;
    };
    // A filter word that could not be read: no item matches it.
    struct Unrecognized {
        bool operator==(const Unrecognized&) const = default;
    };

    std::variant<Kind, Size, ModifiedWithinDays, ModifiedRange, Tag, Unrecognized> value;

    // Whether the item satisfies the term at the search time `now` (epoch
    // seconds); only a tag term asks `tags`.
    bool matches(const Entry& item, ItemTags& tags, double now) const;

    bool operator==(const FilterTerm&) const = default;
};

// The term a filter word stands for; a word without a colon, an unknown key
// or a value that does not read gives `Unrecognized`.
FilterTerm parse_filter_tokens(std::string_view word);

// The category of a filter word: 2 "size:", 1 "modified…" (both date forms),
// 3 "tag:", 0 anything else ("kind:" words too).
std::uint8_t is_filter_token(std::string_view word);

// Whether the text contains the query once both are folded and stripped of
// U+0020 spaces (folding makes the ideographic space one); an empty query is
// never contained.
bool contains_ignoring_spaces(std::string_view text, std::string_view query);

} // namespace vorna::core
