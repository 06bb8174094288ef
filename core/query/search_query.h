#pragma once
// The parsed query of the content searches (the folder scan, the content
// index and its indexing service): folded plain words and filter terms.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "core/query/filter_terms.h"
#include "core/query/query_words.h"

namespace vorna::core {

struct SearchQuery {
    // The plain words folded and trimmed, each once, in order of first use.
    std::vector<std::string> unique_words;
    // The same words in query order, repeats kept.
    std::vector<std::string> words;
    // The filter words in query order; an unreadable one stays and then no
    // item matches.
    std::vector<FilterTerm> terms;

    // `utc_offset` (seconds east of UTC) and `now` fix the meaning of
    // phrases such as "last week" for the whole parse.
    static SearchQuery parse(std::string_view text, std::int32_t utc_offset, double now);

    // A query without words or terms starts no search.
    bool has_content() const { return !unique_words.empty() || !terms.empty(); }

    // Whether the item satisfies every term; tags are fetched at most once.
    bool matches_terms(const Entry& item, const TagLookup& tags, double now) const;

    // Adds the kind menu's selection as one more term; an empty selection,
    // or a query without content, takes none.
    void add_kind_term(KindSet kinds);

    bool operator==(const SearchQuery&) const = default;
};

} // namespace vorna::core
