#include "content/index/bigrams.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "content/index/content_index.h"
#include "content/sqlite/statement.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

TEST(Bigrams, StoredTokensFollowTheWordsOfTheFoldedText) {
    struct Case {
        const char* text;
        const char* grams;
    };
    const Case cases[] = {
        {"Tea, 2 cups.", "te ea 2 cu up ps"},
        {"", ""},
        {" ,.;!? -- ", ""},
        {"ab", "ab"},
        {"a", "a"},
        {"TEA tea", "te ea te ea"},
        {"\xEF\xBC\xB4\xEF\xBD\x85\xEF\xBD\x81", "te ea"},  // full-width Tea
        {"Caf\xC3\xA9", "ca af fe"},
        {"2024년", "20 02 24 4년"},
        {"e-mail", "e ma ai il"},
        {"색인 파일", "색인 파일"},
        {"색인파일", "색인 인파 파일"},
        {"x\xE3\x80\x80y", "x y"},  // the ideographic space separates
        {"\xC2\xBD\xE2\x85\xA2", "½ⅲ"},  // No and Nl count as word characters (after folding)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(grams_text(c.text), c.grams);
    }
}

TEST(Bigrams, WordBigramsOfShortAndLongWords) {
    EXPECT_TRUE(word_bigrams(U"").empty());
    EXPECT_EQ(word_bigrams(U"a"), std::vector<std::string>{"a"});
    EXPECT_EQ(word_bigrams(U"ab"), std::vector<std::string>{"ab"});
    EXPECT_EQ(word_bigrams(U"abc"), (std::vector<std::string>{"ab", "bc"}));
}

TEST(Bigrams, MatchQueryHasOnePhrasePerWordAllRequired) {
    struct Case {
        std::vector<std::string> terms;
        std::optional<std::string> query;
    };
    const Case cases[] = {
        {{"Cup", "tea"}, R"("cu up" AND "te ea")"},
        {{"t"}, R"("t")"},
        {{"e-mail"}, R"("e" AND "ma ai il")"},
        {{"tea tea"}, R"("te ea" AND "te ea")"},
        {{}, std::nullopt},
        {{"", " ", "?!"}, std::nullopt},
        {{"색인파일"}, R"("색인 인파 파일")"},
        {{"\"quoted\""}, R"("qu uo ot te ed")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build_match_query(c.terms), c.query);
    }
}

// The two sides agree: a query built from a stored text's own words finds it,
// and a substring of a word finds the text through the real full-text table.
TEST(Bigrams, QueriesFindStoredTextsThroughTheFullTextTable) {
    testing::TempFolder temp;
    auto index = open_content_index(temp.path().string());
    ASSERT_TRUE(index) << index.error().display_text();
    const std::vector<std::string> texts = {"Tea, 2 cups.", "색인 파일", "e-mail 2024년", "Ｃａｆé au lait", "ab bc"};
    (*index)->with_connection([&](Connection& db) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(execute(db, "INSERT INTO gram(rowid, grams) VALUES (?1, ?2)",
                                {SqlValue(std::int64_t(i + 1)), SqlValue(grams_text(texts[i]))}));
        }
    });
    const auto found = [&](std::vector<std::string> terms) {
        std::vector<std::int64_t> ids;
        const auto query = build_match_query(terms);
        if (!query) return ids;
        (*index)->with_connection([&](Connection& db) {
            auto walked = for_each_row(db, "SELECT rowid FROM gram WHERE gram MATCH ?1 ORDER BY rowid",
                                       {SqlValue(*query)}, [&](const Statement& row) -> IndexResult<void> {
                                           ids.push_back(*row.column_int(0));
                                           return {};
                                       });
            EXPECT_TRUE(walked) << walked.error().display_text();
        });
        return ids;
    };
    EXPECT_EQ(found({"Cup", "TEA"}), std::vector<std::int64_t>{1});
    EXPECT_EQ(found({"색인", "파일"}), std::vector<std::int64_t>{2});
    EXPECT_TRUE(found({"색인파일"}).empty());
    EXPECT_EQ(found({"E-MAIL", "024"}), std::vector<std::int64_t>{3});
    EXPECT_EQ(found({"cafe"}), std::vector<std::int64_t>{4});
    EXPECT_EQ(found({"abc"}), std::vector<std::int64_t>{5});  // bigrams chain across stored words
    EXPECT_TRUE(found({"t"}).empty());
    EXPECT_EQ(found({"2"}), std::vector<std::int64_t>{1});
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(found({texts[i]}), std::vector<std::int64_t>{std::int64_t(i + 1)}) << texts[i];
    }
}

}  // namespace
}  // namespace vorna::content
