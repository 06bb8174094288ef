#include "content/index/word_suffixes.h"

#include <gtest/gtest.h>

#include <map>
#include <ranges>

#include "content/index/bigrams.h"
#include "content/index/content_index.h"
#include "content/sqlite/statement.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

std::size_t token_count(std::string_view tokens) {
    return tokens.empty() ? 0 : static_cast<std::size_t>(std::ranges::count(tokens, ' ')) + 1;
}

TEST(WordSuffixes, TokensStandWhereTheBigramsStand) {
    struct Case {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        {"", ""},
        {"-- !", ""},
        {"Tea, 2 cups.", "tea ea 2 cups ups ps"},
        {"a I", "a i"},
        {"e-mail", "e mail ail il"},
        // At most ten characters a token; the later ones are the word's end.
        {"internationalization", "internatio nternation ternationa ernational rnationali nationaliz ationaliza "
                                 "tionalizat ionalizati onalizatio nalization alization lization ization zation "
                                 "ation tion ion on"},
        {"예산 보고서", "예산 보고서 고서"},
        {"ＣＡＦÉ", "cafe afe fe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string tokens = suffixes_text(c.text);
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(token_count(tokens), token_count(grams_text(c.text)));
        const IndexTokens both = index_tokens(c.text);
        EXPECT_EQ(both.grams, grams_text(c.text));
        EXPECT_EQ(both.suffixes, tokens);
    }
}

TEST(WordSuffixes, QueriesAreOnePrefixTermPerWholeWord) {
    struct Case {
        std::vector<std::string> terms;
        std::optional<std::string> query;
    };
    const Case cases[] = {
        {{"budget"}, R"("budget" *)"},
        {{"Budget", "meeting"}, R"("budget" * AND "meeting" *)"},
        {{"a"}, R"("a")"},
        {{"redistribut"}, R"("redistribu edistribut")"},
        {{"internationalization"}, R"("internatio nternation ternationa ernational rnationali nationaliz ationaliza )"
                                   R"(tionalizat ionalizati onalizatio nalization")"},
        {{"회의록"}, R"("회의록" *)"},
        {{}, std::nullopt},
        {{"e-mail"}, std::nullopt},
        {{"budget", "!!"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms.empty() ? "(none)" : c.terms.front());
        EXPECT_EQ(build_suffix_match_query(c.terms), c.query);
    }
}

class SuffixRows : public ::testing::Test {
protected:
    void open() {
        index.reset();
        auto opened = open_content_index(temp.path().string());
        ASSERT_TRUE(opened) << opened.error().display_text();
        index = *opened;
    }

    void write(const std::function<IndexResult<void>(IndexTxn&)>& unit) {
        const std::atomic<bool> stopped{false};
        auto written = index->with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<bool> {
            if (auto done = unit(txn); !done) return std::unexpected(done.error());
            return true;
        });
        ASSERT_TRUE(written) << written.error().display_text();
    }

    // Turns the index into one written before the suffix table existed.
    void forget_suffix_rows() {
        index->with_connection([](Connection& db) {
            ASSERT_TRUE(execute(db, "DROP TABLE suffix"));
            ASSERT_TRUE(execute(db, "DELETE FROM meta WHERE key = ?1", {SqlValue(std::string(suffix_rows_key))}));
        });
    }

    bool complete() {
        return index->with_connection([](Connection& db) { return suffix_rows_complete(db).value_or(false); });
    }

    // Each matching file's name with its instance count on the suffix table.
    std::map<std::string, std::int64_t> matches(const std::vector<std::string>& words) {
        std::map<std::string, std::int64_t> found;
        index->with_connection([&](Connection& db) {
            auto walked = for_each_row(
                db,
                "SELECT file.path, match_instances(suffix) FROM suffix JOIN file ON file.id = suffix.rowid "
                "WHERE suffix MATCH ?1",
                {SqlValue(*build_suffix_match_query(words))}, [&](const Statement& row) -> IndexResult<void> {
                    found[*row.column_text(0)] = *row.column_int(1);
                    return {};
                });
            EXPECT_TRUE(walked) << walked.error().display_text();
            auto checked = execute(db, "INSERT INTO suffix(suffix) VALUES('integrity-check')");
            EXPECT_TRUE(checked) << checked.error().display_text();
        });
        return found;
    }

    testing::TempFolder temp;
    SharedContentIndex index;
};

TEST_F(SuffixRows, AnIndexMadeBeforeTheTableIsFilledAndTheWritersKeepItTrue) {
    open();
    EXPECT_TRUE(complete()) << "a new index has nothing to fill";
    write([](IndexTxn& txn) -> IndexResult<void> {
        for (int i = 0; i < 150; ++i) {
            const std::string text = i % 3 == 0 ? "the budget meeting, budgets" : "notes on the meeting";
            if (auto r = txn.insert_file("/docs/f" + std::to_string(i), 1, text, i); !r) return r;
        }
        return txn.insert_file("/docs/empty", 0, std::nullopt, 0);
    });
    forget_suffix_rows();
    open();
    auto filled = index->fill_suffix_rows();
    ASSERT_TRUE(filled) << filled.error().display_text();
    EXPECT_TRUE(*filled);
    EXPECT_TRUE(complete());
    auto budget = matches({"budget"});
    EXPECT_EQ(budget.size(), 50u);
    EXPECT_EQ(budget["/docs/f3"], 2);
    EXPECT_EQ(matches({"meeting", "notes"}).size(), 100u);

    // A text rewritten and a file removed leave no tokens of what they held.
    write([](IndexTxn& txn) -> IndexResult<void> {
        StoreRequest request;
        request.text = "zanzibar notes";
        auto stored = txn.store_file("/docs/f0", FileStamp{1, 0}, 2, FileStamp{2, 10}, request);
        if (!stored || !*stored) return std::unexpected(stored ? IndexError::of(IndexErrorKind::NoRows) : stored.error());
        if (auto r = txn.remove_file("/docs/f3"); !r) return std::unexpected(r.error());
        return txn.insert_file("/docs/f6", 1, "zanzibar again", 6);
    });
    budget = matches({"budget"});
    EXPECT_EQ(budget.size(), 47u);
    EXPECT_FALSE(budget.contains("/docs/f0"));
    EXPECT_FALSE(budget.contains("/docs/f3"));
    EXPECT_EQ(matches({"zanzibar"}), (std::map<std::string, std::int64_t>{{"/docs/f0", 1}, {"/docs/f6", 1}}));
}

// A word longer than a token is found where it stands whole, inside a
// longer word too, and not where a word only starts the same way.
TEST_F(SuffixRows, ALongWordMatchesOnlyWhereItStandsWhole) {
    open();
    const std::map<std::string, std::string> texts = {
        {"/docs/starts", "redistribute redistributed redistributing"},
        {"/docs/whole", "the redistribution of it, redistribution"},
        {"/docs/inside", "redistributions and preredistributionals"},
        {"/docs/split", "redistribu tion, re-distribution"},
        {"/docs/eleven", "redistribut"},
        {"/docs/korean", "정보통신망이용촉진및정보보호등에관한법률 정보통신망이용촉진및"}};
    write([&](IndexTxn& txn) -> IndexResult<void> {
        for (const auto& [path, text] : texts) {
            if (auto r = txn.insert_file(path, 1, text, 1); !r) return r;
        }
        return {};
    });
    using Found = std::map<std::string, std::int64_t>;
    EXPECT_EQ(matches({"redistribution"}), (Found{{"/docs/whole", 2}, {"/docs/inside", 2}}));
    EXPECT_EQ(matches({"redistribut"}),
              (Found{{"/docs/starts", 3}, {"/docs/whole", 2}, {"/docs/inside", 2}, {"/docs/eleven", 1}}));
    EXPECT_EQ(matches({"merchantability"}), Found{});
    EXPECT_EQ(matches({"이용촉진및정보보호등에관한"}), (Found{{"/docs/korean", 1}}));
    EXPECT_EQ(matches({"정보통신망이용촉진및개인정보"}), Found{});
}

TEST_F(SuffixRows, TheFillOfAnOpenedOldIndexRunsByItself) {
    open();
    write([](IndexTxn& txn) -> IndexResult<void> {
        for (int i = 0; i < 300; ++i) {
            if (auto r = txn.insert_file("/docs/f" + std::to_string(i), 1, "quarterly budget", i); !r) return r;
        }
        return {};
    });
    forget_suffix_rows();
    open();
    // Closing stops the fill after its batch; the next open goes on.
    open();
    ASSERT_TRUE(testing::eventually([&] { return complete(); }));
    EXPECT_EQ(matches({"quarterly", "budget"}).size(), 300u);
}

}  // namespace
}  // namespace vorna::content
