#include "core/query/search_bar_query.h"

#include <algorithm>

#include "core/entry/file_kind.h"
#include "core/entry/query_terms.h"
#include "core/naming/fold.h"
#include "core/query/natural_phrases.h"
#include "core/text/counted_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {
SearchBarQuery SearchBarQuery::parse(std::string_view text, std::int32_t utc_offset, double now) {
    SearchBarQuery query;
    query.query_text = std::string(text);
    const std::vector<NaturalTerm> phrases = parse_natural_query_terms(text, utc_offset, now);
    for (const NaturalTerm& phrase : phrases) {
        query.chips.push_back({.kind = ChipKind::Phrase,
                               .span = {phrase.start, phrase.end},
                               .label = phrase.text,
                               .token = phrase.token,
                               .category = is_filter_token(phrase.token)});
    }
    const std::size_t phrase_chips = query.chips.size();
    for (std::string& word : words_without_phrases(text, phrases)) {
        if (!is_query_filter_token(word)) {
            query.folded_words.push_back(fold_text(word));
            query.words.push_back(std::move(word));
            continue;
        }
        query.filters.push_back(parse_filter_tokens(word));
        const auto phrase_end = query.chips.begin() + static_cast<std::ptrdiff_t>(phrase_chips);
        const bool shown =
            std::any_of(query.chips.begin(), phrase_end, [&](const QueryChip& chip) { return chip.token == word; });
        if (!shown) {
            query.chips.push_back(
                {.kind = ChipKind::FilterWord, .label = word, .token = word, .category = is_filter_token(word)});
        }
    }
    return query;
}

void SearchBarQuery::add_kind_term(KindSet kinds) {
    std::optional<std::string> names = kind_filter_names(kinds);
    if (!names || (words.empty() && filters.empty())) return;
    filters.push_back({FilterTerm::Kind{std::move(*names)}});
}

bool SearchBarQuery::matches_item(const Entry& item, const TagLookup& tags, double now) const {
    // The outcome is the conjunction of every word and filter, so the order is
    // free: the filters that read only the entry go first, and most items of
    // a large folder are refused before their name is folded or their tags
    // are asked for.
    ItemTags item_tags(tags, item.path);
    const auto holds = [&](const FilterTerm& filter) { return filter.matches(item, item_tags, now); };
    const auto reads_tags = [](const FilterTerm& filter) {
        return std::holds_alternative<FilterTerm::Tag>(filter.value);
    };
    for (const FilterTerm& filter : filters) {
        if (!reads_tags(filter) && !holds(filter)) return false;
    }
    if (!words.empty()) {
        const std::string name = fold_text(item.name());
        for (std::size_t i = 0; i < words.size(); ++i) {
            // A record put together by hand may lack the folded forms.
            std::string unfolded_word;
            const std::string& folded =
                i < folded_words.size() ? folded_words[i] : (unfolded_word = fold_text(words[i]));
            if (name.find(folded) != std::string::npos) continue;
            const std::vector<std::string>& item_tag_names = item_tags.get();
            const bool in_tag = std::any_of(item_tag_names.begin(), item_tag_names.end(), [&](const std::string& tag) {
                return contains_ignoring_spaces(tag, words[i]);
            });
            if (!in_tag) return false;
        }
    }
    for (const FilterTerm& filter : filters) {
        if (reads_tags(filter) && !holds(filter)) return false;
    }
    return true;
}

std::optional<std::string> search_result_count_label(std::optional<std::size_t> result_count, UiLanguage language) {
    if (!result_count) return std::nullopt;
    return fill_text(language, text::result_count, {{"n", std::to_string(*result_count)}});
}

} // namespace vorna::core
