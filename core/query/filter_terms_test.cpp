#include "core/query/filter_terms.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace filter_terms_test {

using Term = FilterTerm;

Entry file(std::string name, std::optional<std::uint64_t> size = std::nullopt,
           std::optional<double> modified = std::nullopt) {
    Entry entry = Entry::make("/data/" + name, true);
    entry.size = size;
    entry.modified = modified;
    return entry;
}

TEST(FilterTerms, ParsesEachKeyAndRefusesWhatDoesNotRead) {
    const std::vector<std::pair<std::string, FilterTerm>> table = {
        {"KIND:PDF", {Term::Kind{"pdf"}}},
        {"kind:", {Term::Kind{""}}},
        {"size:>1000", {Term::Size{.less = false, .bytes = 1000}}},
        {"Size:<7", {Term::Size{.less = true, .bytes = 7}}},
        {"size:>+5", {Term::Size{.less = false, .bytes = 5}}},
        {"size:>18446744073709551615", {Term::Size{.less = false, .bytes = 18446744073709551615u}}},
        {"size:>18446744073709551616", {Term::Unrecognized{}}},
        {"size:1000", {Term::Unrecognized{}}},
        {"size:>", {Term::Unrecognized{}}},
        {"size:>+", {Term::Unrecognized{}}},
        {"size:>=5", {Term::Unrecognized{}}},
        {"size:>1mb", {Term::Unrecognized{}}},
        {"size:>-5", {Term::Unrecognized{}}},
        {"modified:7", {Term::ModifiedWithinDays{7}}},
        {"modified:+7", {Term::ModifiedWithinDays{7}}},
        {"modified:36500", {Term::ModifiedWithinDays{36500}}},
        {"modified:-0", {Term::ModifiedWithinDays{0}}},
        {"modified:-1", {Term::Unrecognized{}}},
        {"modified:36501", {Term::Unrecognized{}}},
        {"modified:+", {Term::Unrecognized{}}},
        {"modified:+-1", {Term::Unrecognized{}}},
        {"modified-range:100:200", {Term::ModifiedRange{100, 200}}},
        {"modified-range:x:1:2", {Term::ModifiedRange{1, 2}}},
        {"modified-range:-1.5:2e3", {Term::ModifiedRange{-1.5, 2000}}},
        {"modified-range:1:2:3", {Term::Unrecognized{}}},
        {"modified-range:5", {Term::Unrecognized{}}},
        {"tag:Work", {Term::Tag{"Work"}}},
        {"TAG:", {Term::Tag{""}}},
        {"tag:a:b", {Term::Tag{"a:b"}}},
        {"colour:red", {Term::Unrecognized{}}},
        {"size", {Term::Unrecognized{}}},
    };
    for (const auto& [word, expected] : table)
        EXPECT_EQ(parse_filter_tokens(word), expected) << word;
}

TEST(FilterTerms, MatchItemsByTheirFields) {
    const double now = 1'000'000;
    const TagLookup tags_of = [](std::string_view) { return std::vector<std::string>{"wo rk", "Ｆｕｎ"}; };
    struct Case {
        std::string word;
        Entry item;
        bool expected;
    };
    Entry folder = Entry::make("/data/Pictures", false);
    const std::vector<Case> table = {
        {"size:>1000", file("a", 1001), true},
        {"size:>1000", file("a", 1000), false},
        {"size:<1000", file("a", 1000), false},
        {"size:<1000", file("a", 999), true},
        {"size:<1000", folder, false},
        {"modified:7", file("a", 1, now - 604800), true},
        {"modified:7", file("a", 1, now - 604801), false},
        {"modified:0", file("a", 1, now), true},
        {"modified:0", file("a", 1, now - 0.5), false},
        {"modified:7", file("a", 1), false},
        {"modified-range:100:200", file("a", 1, 100), true},
        {"modified-range:100:200", file("a", 1, 200), false},
        {"kind:pdf", file("Tax.PDF"), true},
        {"kind:image|folder", folder, true},
        {"kind:image", folder, false},
        {"tag:Work", file("a"), true},
        {"tag:fun", file("a"), true},
        {"tag:wor", file("a"), false},
        {"size:>1mb", file("a", 5'000'000), false},
    };
    for (const Case& c : table) {
        ItemTags tags(tags_of, c.item.path);
        EXPECT_EQ(parse_filter_tokens(c.word).matches(c.item, tags, now), c.expected) << c.word << " " << c.item.name();
    }
}

TEST(FilterTerms, TagsAreFetchedOncePerItemAndOnlyWhenNeeded) {
    int calls = 0;
    const TagLookup lookup = [&](std::string_view path) {
        ++calls;
        EXPECT_EQ(path, "/data/a.txt");
        return std::vector<std::string>{"blue"};
    };
    const Entry item = file("a.txt", 10);
    ItemTags tags(lookup, item.path);
    EXPECT_TRUE(parse_filter_tokens("size:>1").matches(item, tags, 0));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(parse_filter_tokens("tag:Blue").matches(item, tags, 0));
    EXPECT_FALSE(parse_filter_tokens("tag:red").matches(item, tags, 0));
    EXPECT_EQ(calls, 1);
}

TEST(FilterTerms, CategoriesAndSpacelessContainment) {
    const std::vector<std::pair<std::string, int>> categories = {
        {"size:>1", 2}, {"MODIFIED:3", 1}, {"modified-range:1:2", 1}, {"Tag:x", 3}, {"kind:pdf", 0}, {"report", 0},
    };
    for (const auto& [word, category] : categories)
        EXPECT_EQ(is_filter_token(word), category) << word;

    EXPECT_TRUE(contains_ignoring_spaces("My Report.pdf", "my rep"));
    EXPECT_TRUE(contains_ignoring_spaces("회의 자료", "회의자료"));
    EXPECT_TRUE(contains_ignoring_spaces("회의\u3000자료", "의자"));
    EXPECT_FALSE(contains_ignoring_spaces("My Report.pdf", "   "));
    EXPECT_FALSE(contains_ignoring_spaces("My Report.pdf", ""));
    EXPECT_FALSE(contains_ignoring_spaces("My Report.pdf", "port x"));
}

} // namespace filter_terms_test
} // namespace vorna::core
