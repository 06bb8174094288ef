#include "content/index/match_instances.h"

#include <gtest/gtest.h>

#include "content/index/bigrams.h"
#include "content/index/content_index.h"
#include "content/index/word_suffixes.h"
#include "content/sqlite/statement.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

class MatchInstances : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = open_content_index(temp.path().string());
        ASSERT_TRUE(opened) << opened.error().display_text();
        index = *opened;
    }

    // The answers of both functions for the one stored text, or the error,
    // from the bigrams or else from the word suffixes; match_ranks must
    // give the same two in one.
    IndexResult<std::pair<std::int64_t, std::int64_t>> ask(const std::string& text,
                                                           const std::vector<std::string>& words,
                                                           const std::string& chain, bool bigrams = true) {
        const std::string table = bigrams ? "gram" : "suffix";
        return index->with_connection([&](Connection& db) -> IndexResult<std::pair<std::int64_t, std::int64_t>> {
            const std::string clear = bigrams ? "DELETE FROM gram" : "INSERT INTO suffix(suffix) VALUES('delete-all')";
            if (auto cleared = execute(db, clear, {}); !cleared) return std::unexpected(cleared.error());
            const std::string tokens = bigrams ? grams_text(text) : suffixes_text(text);
            if (auto stored = execute(db, "INSERT INTO " + table + " VALUES (?1)", {SqlValue(tokens)}); !stored) {
                return std::unexpected(stored.error());
            }
            const auto expression = bigrams ? build_match_query(words) : build_suffix_match_query(words);
            std::pair<std::int64_t, std::int64_t> answer{-1, -1};
            auto walked =
                for_each_row(db,
                             "SELECT match_instances(" + table + "), match_follows(" + table + ", ?2), match_ranks(" +
                                 table + ", ?2) FROM " + table + " WHERE " + table + " MATCH ?1",
                             {SqlValue(*expression), SqlValue(chain)}, [&](const Statement& row) -> IndexResult<void> {
                                 answer = {*row.column_int(0), *row.column_int(1)};
                                 EXPECT_EQ(*row.column_int(2), answer.first * 2 + answer.second);
                                 return {};
                             });
            if (!walked) return std::unexpected(walked.error());
            return answer;
        });
    }

    testing::TempFolder temp;
    SharedContentIndex index;
};

TEST_F(MatchInstances, FollowsHoldsWhereTheWordsStandApartOrRunTogetherInOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
        const char* chain;
        std::int64_t instances;
        std::int64_t follows;
    };
    const Case cases[] = {
        {"budget meeting", {"budget", "meeting"}, "0 1", 2, 1},
        {"budget, meeting", {"budget", "meeting"}, "0 1", 2, 1},
        {"budgetmeeting", {"budget", "meeting"}, "0 1", 2, 1},
        {"meeting budget", {"budget", "meeting"}, "0 1", 2, 0},
        {"budget xyz meeting", {"budget", "meeting"}, "0 1", 2, 0},
        {"budget notes meeting", {"budget", "meeting"}, "0 1", 2, 0},
        // One token between reads as the bigram of words run together: a bound,
        // never below the phrase, not the phrase itself.
        {"budgets meeting", {"budget", "meeting"}, "0 1", 2, 1},
        {"budget x meeting", {"budget", "meeting"}, "0 1", 2, 1},
        {"meeting budget budget", {"budget"}, "0 0", 2, 1},
        {"budget meeting budget", {"budget"}, "0 0", 2, 0},
        {"notes budget meeting notes", {"meeting", "budget", "notes"}, "1 0 2", 4, 1},
        {"예산 보고서", {"예산", "보고서"}, "0 1", 2, 1},
        {"예산보고서", {"예산", "보고서"}, "0 1", 2, 1},
        {"보고서 예산", {"예산", "보고서"}, "0 1", 2, 0},
        {"프로젝트contract", {"프로젝트", "contract"}, "0 1", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto answer = ask(c.text, c.words, c.chain);
        ASSERT_TRUE(answer) << answer.error().display_text();
        EXPECT_EQ(answer->first, c.instances);
        EXPECT_EQ(answer->second, c.follows);

        // A word's prefix term on the suffixes stands where its bigrams
        // start, and extends as far when the chain gives its length.
        std::string sized;
        for (const char* at = c.chain; *at != '\0'; ++at) {
            sized += *at;
            if (*at == ' ') continue;
            const std::u32string word = split_index_words(c.words[static_cast<std::size_t>(*at - '0')]).front();
            sized += '/' + std::to_string(word.size() - 1);
        }
        const auto suffixes = ask(c.text, c.words, sized, false);
        ASSERT_TRUE(suffixes) << suffixes.error().display_text();
        EXPECT_EQ(*suffixes, *answer) << sized;
    }
}

TEST_F(MatchInstances, AChainThatNamesNoPhrasesFailsTheStatement) {
    for (const char* chain : {"", "2", "0 x", "-1", "0/0 1", "0/ 1", "0/x"}) {
        SCOPED_TRACE(chain);
        EXPECT_FALSE(ask("budget meeting", {"budget", "meeting"}, chain));
    }
}

} // namespace
} // namespace vorna::content
