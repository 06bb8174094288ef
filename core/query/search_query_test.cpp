#include "core/query/search_query.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace search_query_test {

constexpr double now = 1710331200; // Wednesday 13 March 2024
constexpr std::int32_t seoul = 9 * 3600;

TEST(SearchQuery, FoldsWordsAndKeepsFilterWordsInOrder) {
    const SearchQuery query = SearchQuery::parse("Report RÉPORT \"  Tax  \" kind:pdf 지난주 size:>x \" \"", seoul, now);
    EXPECT_EQ(query.words, (std::vector<std::string>{"report", "report", "tax"}));
    EXPECT_EQ(query.unique_words, (std::vector<std::string>{"report", "tax"}));
    EXPECT_EQ(query.terms, (std::vector<FilterTerm>{{FilterTerm::Kind{"pdf"}},
                                                    {FilterTerm::Unrecognized{}},
                                                    {FilterTerm::ModifiedRange{1709478000, 1710082800}}}));
    EXPECT_TRUE(query.has_content());
}

TEST(SearchQuery, KindSelectionJoinsOnlyAQueryWithContent) {
    SearchQuery empty = SearchQuery::parse("  ", seoul, now);
    empty.add_kind_term(4 | 8);
    EXPECT_FALSE(empty.has_content());
    EXPECT_TRUE(empty.terms.empty());

    // Kind words alone are content.
    SearchQuery kinds = SearchQuery::parse("photos", seoul, now);
    EXPECT_TRUE(kinds.has_content());
    kinds.add_kind_term(0);
    kinds.add_kind_term(4 | 8 | 0x100);
    EXPECT_EQ(kinds.terms, (std::vector<FilterTerm>{{FilterTerm::Kind{"image"}}, {FilterTerm::Kind{"document|pdf"}}}));
}

TEST(SearchQuery, MatchesTermsWithTagsFetchedOnce) {
    int calls = 0;
    const TagLookup lookup = [&](std::string_view) {
        ++calls;
        return std::vector<std::string>{"Work"};
    };
    Entry item = Entry::make("/data/plan.pdf", true);
    item.size = 5000;
    EXPECT_TRUE(SearchQuery::parse("anything", seoul, now).matches_terms(item, lookup, now));
    EXPECT_TRUE(SearchQuery::parse("tag:work kind:pdf tag:WORK", seoul, now).matches_terms(item, lookup, now));
    EXPECT_EQ(calls, 1);
    // An unreadable filter word fails every item.
    EXPECT_FALSE(SearchQuery::parse("kind:pdf size:>1kb", seoul, now).matches_terms(item, lookup, now));
    EXPECT_FALSE(SearchQuery::parse("kind:pdf bigger than 6kb", seoul, now).matches_terms(item, lookup, now));
    EXPECT_TRUE(SearchQuery::parse("pdf bigger than 4kb", seoul, now).matches_terms(item, lookup, now));
}

} // namespace search_query_test
} // namespace vorna::core
