#pragma once
// The search bar's query: the words as typed, the filter terms and the chips
// the search header shows, and the test every item of a name search passes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "core/query/filter_terms.h"
#include "core/query/query_chips.h"
#include "core/query/query_words.h"
#include "core/text/ui_language.h"

namespace vorna::core {

struct SearchBarQuery {
    std::string query_text;
    // Plain words as typed, in order.
    std::vector<std::string> words;
    // `words` folded, in the same order: the item test compares these.
    std::vector<std::string> folded_words;
    std::vector<FilterTerm> filters;
    // Phrase chips first, then the chips of typed filter words.
    std::vector<QueryChip> chips;

    // `utc_offset` (seconds east of UTC) and `now` fix the meaning of
    // phrases such as "last week" for the whole parse.
    static SearchBarQuery parse(std::string_view text, std::int32_t utc_offset, double now);

    // Adds the kind menu's selection as a filter term, unless the selection
    // is empty or the query has neither words nor filters: a kind alone never
    // starts a search.
    void add_kind_term(KindSet kinds);

    // Every word is in the item's name (folded) or, failing that, in one of
    // its tags (folded, spaces ignored), and every filter holds. The tags are
    // asked for at most once per item.
    bool matches_item(const Entry& item, const TagLookup& tags, double now) const;

    bool operator==(const SearchBarQuery&) const = default;
};

// The header's result count ("결과 1234개", "1234 results"); none while no
// search is shown.
std::optional<std::string> search_result_count_label(std::optional<std::size_t> result_count, UiLanguage language);

} // namespace vorna::core
