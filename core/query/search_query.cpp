#include "core/query/search_query.h"

#include <algorithm>

#include "core/entry/file_kind.h"
#include "core/entry/query_terms.h"
#include "core/naming/fold.h"
#include "core/naming/white_space.h"
#include "core/query/natural_phrases.h"

namespace vorna::core {

SearchQuery SearchQuery::parse(std::string_view text, std::int32_t utc_offset, double now) {
    SearchQuery query;
    for (const std::string& word : parse_natural_search(text, utc_offset, now)) {
        if (is_query_filter_token(word)) {
            query.terms.push_back(parse_filter_tokens(word));
            continue;
        }
        std::string folded = trim_white_space(fold_text(word));
        if (folded.empty()) continue;
        if (std::find(query.unique_words.begin(), query.unique_words.end(), folded) == query.unique_words.end()) {
            query.unique_words.push_back(folded);
        }
        query.words.push_back(std::move(folded));
    }
    return query;
}

bool SearchQuery::matches_terms(const Entry& item, const TagLookup& tags, double now) const {
    ItemTags item_tags(tags, item.path);
    return std::all_of(terms.begin(), terms.end(),
                       [&](const FilterTerm& term) { return term.matches(item, item_tags, now); });
}

void SearchQuery::add_kind_term(KindSet kinds) {
    std::optional<std::string> names = kind_filter_names(kinds);
    if (!names || !has_content()) return;
    terms.push_back({FilterTerm::Kind{std::move(*names)}});
}

} // namespace vorna::core
