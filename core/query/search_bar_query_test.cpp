#include "core/query/search_bar_query.h"

#include <map>

#include <gtest/gtest.h>

namespace vorna::core {
namespace search_bar_query_test {

constexpr double now = 1710331200; // Wednesday 13 March 2024
constexpr std::int32_t seoul = 9 * 3600;

SearchBarQuery parse(std::string_view text) {
    return SearchBarQuery::parse(text, seoul, now);
}

TEST(SearchBarQuery, SplitsWordsFiltersAndChips) {
    const SearchBarQuery query = parse("Report 10mb 이상 size:>9999999 kind:pdf \"tax  2023\" kind:");
    EXPECT_EQ(query.query_text, "Report 10mb 이상 size:>9999999 kind:pdf \"tax  2023\" kind:");
    EXPECT_EQ(query.words, (std::vector<std::string>{"Report", "tax  2023"}));
    EXPECT_EQ(query.filters, (std::vector<FilterTerm>{{FilterTerm::Size{.less = false, .bytes = 9999999}},
                                                      {FilterTerm::Kind{"pdf"}},
                                                      {FilterTerm::Kind{""}},
                                                      {FilterTerm::Size{.less = false, .bytes = 9999999}}}));
    // The typed size word and the phrase stand for one token: one chip.
    EXPECT_EQ(query.chips, (std::vector<QueryChip>{
                               {ChipKind::Phrase, {7, 14}, "10mb 이상", "size:>9999999", 2},
                               {ChipKind::FilterWord, {}, "kind:pdf", "kind:pdf", 0},
                               {ChipKind::FilterWord, {}, "kind:", "kind:", 0},
                           }));
}

TEST(SearchBarQuery, KindSelectionNeverStartsASearchAlone) {
    for (const char* text : {"", "  \u3000 "}) {
        SearchBarQuery query = parse(text);
        query.add_kind_term(16);
        EXPECT_TRUE(query.words.empty() && query.filters.empty() && query.chips.empty()) << text;
    }
    SearchBarQuery filters_only = parse("modified:7");
    EXPECT_TRUE(filters_only.words.empty());
    filters_only.add_kind_term(2 | 16);
    EXPECT_EQ(filters_only.filters.back(), (FilterTerm{FilterTerm::Kind{"folder|image"}}));
}

// A small folder: names, sizes, times and tags chosen so that each case
// below turns on one rule.
class SearchBarItems : public ::testing::Test {
  protected:
    SearchBarItems() {
        add("/f/Quarterly Report.pdf", 2'000'000, now - 86400, {"Work", "세금 신고"});
        add("/f/holiday.JPG", 5'000, now - 30 * 86400, {"family trip"});
        add("/f/Résumé.docx", 40'000, now - 8 * 86400, {});
        add("/f/Photos", std::nullopt, now, {"Work"}, false);
    }

    void add(std::string path, std::optional<std::uint64_t> size, double modified, std::vector<std::string> tags,
             bool is_file = true) {
        Entry entry = Entry::make(path, is_file);
        entry.size = size;
        entry.modified = modified;
        tags_[path] = std::move(tags);
        items_.push_back(std::move(entry));
    }

    // The names of the items that match, and how often each item's tags
    // were asked for.
    std::vector<std::string> matching(std::string_view text, KindSet kinds = 0) {
        SearchBarQuery query = parse(text);
        query.add_kind_term(kinds);
        std::vector<std::string> names;
        for (const Entry& item : items_) {
            int calls = 0;
            const TagLookup lookup = [&](std::string_view path) {
                ++calls;
                return tags_.at(std::string(path));
            };
            if (query.matches_item(item, lookup, now)) names.emplace_back(item.name());
            EXPECT_LE(calls, 1) << text << " " << item.name();
        }
        return names;
    }

    std::vector<Entry> items_;
    std::map<std::string, std::vector<std::string>> tags_;
};

TEST_F(SearchBarItems, WordsMatchNamesOrTagsAndFiltersMustAllHold) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(matching(""), (Names{"Quarterly Report.pdf", "holiday.JPG", "Résumé.docx", "Photos"}));
    EXPECT_EQ(matching("REPORT"), (Names{"Quarterly Report.pdf"}));
    EXPECT_EQ(matching("resume"), (Names{"Résumé.docx"}));
    // Words found only in tags: folded, spaces ignored.
    EXPECT_EQ(matching("work"), (Names{"Quarterly Report.pdf", "Photos"}));
    EXPECT_EQ(matching("세금신고"), (Names{"Quarterly Report.pdf"}));
    EXPECT_EQ(matching("familytrip holiday"), (Names{"holiday.JPG"}));
    EXPECT_EQ(matching("work holiday"), (Names{}));
    EXPECT_EQ(matching("사진"), (Names{"holiday.JPG"}));
    EXPECT_EQ(matching("지난주"), (Names{"Résumé.docx"}));
    EXPECT_EQ(matching("work kind:folder"), (Names{"Photos"}));
    EXPECT_EQ(matching("bigger than 1mb tag:work"), (Names{"Quarterly Report.pdf"}));
    EXPECT_EQ(matching("size:<1mb"), (Names{}));
    EXPECT_EQ(matching("modified:10", 4 | 16), (Names{"Quarterly Report.pdf", "Résumé.docx"}));
}

TEST(QueryChips, RemovingChipsAndThePlainText) {
    // A word chip goes with every occurrence of its word.
    const QueryChip tag_chip{ChipKind::FilterWord, {}, "tag:work", "tag:work", 3};
    EXPECT_EQ(remove_query_chip(" tag:work report\ttag:work  TAG:work", tag_chip), "report TAG:work");

    const SearchBarQuery query = parse("사진 지난주  report kind:pdf");
    ASSERT_EQ(query.chips.size(), 2u); // the explicit kind word turns kind words off
    EXPECT_EQ(query.chips[0], (QueryChip{ChipKind::Phrase, {3, 6}, "지난주", query.chips[0].token, 1}));
    EXPECT_EQ(query_plain_text(query.query_text, query.chips), "사진 report kind:pdf");
    EXPECT_EQ(remove_query_chip(query.query_text, query.chips[0]), "사진 report kind:pdf");
    EXPECT_EQ(remove_query_chip(query.query_text, query.chips[1]), "사진 지난주 report");

    // A phrase chip whose span no longer fits the text is removed by its token.
    const QueryChip stale{ChipKind::Phrase, {4, 40}, "x", "x", 0};
    EXPECT_EQ(remove_query_chip("a x b x", stale), "a b");
    EXPECT_EQ(query_plain_text("a x b x", std::vector<QueryChip>{stale}), "a x b x");
}

TEST(QueryChips, RemovingEveryChipLeavesNoPlainText) {
    std::string text = "지난주 10mb 이상 tag:work 동영상 size:>5 tag:work bigger than 1kb";
    SearchBarQuery query = parse(text);
    EXPECT_EQ(query_plain_text(text, query.chips), "tag:work size:>5 tag:work");
    EXPECT_TRUE(query.words.empty());
    int removed = 0;
    while (!query.chips.empty()) {
        text = remove_query_chip(text, query.chips.front());
        query = parse(text);
        ++removed;
    }
    EXPECT_EQ(removed, 6);
    EXPECT_EQ(text, "");
    EXPECT_EQ(query_plain_text(text, query.chips), "");
}

TEST(SearchBarQuery, ResultCountLabel) {
    EXPECT_EQ(search_result_count_label(1234, UiLanguage::English), "1234 results");
    EXPECT_EQ(search_result_count_label(1234, UiLanguage::Korean), "결과 1234개");
    EXPECT_EQ(search_result_count_label(0, UiLanguage::Japanese), "0件の結果");
    EXPECT_EQ(search_result_count_label(std::nullopt, UiLanguage::English), std::nullopt);
}

} // namespace search_bar_query_test
} // namespace vorna::core
