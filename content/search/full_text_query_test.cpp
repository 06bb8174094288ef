#include "content/search/full_text_query.h"
#include <algorithm>

#include <map>
#include <random>

#include <gtest/gtest.h>

#include "content/index/bigrams.h"
#include "content/index/index_paths.h"
#include "content/index/word_suffixes.h"
#include "testing/content_search_index.h"
#include "core/naming/fold.h"
#include "core/naming/natural_order.h"
#include "core/search/content_match.h"

namespace vorna::content {
namespace {

using testing::SearchIndexTest;

}  // namespace

void PrintTo(const TextMatchRow& row, std::ostream* out) {
    *out << row.entry.path << " [" << row.entry.kind_label << " " << row.entry.size.value_or(0) << " "
         << row.entry.modified.value_or(-1) << "] " << row.match_count << (row.phrase ? " phrase " : " ") << "\""
         << row.snippet << "\"";
}

namespace {

class FullTextQueryTest : public SearchIndexTest {
protected:
    std::vector<TextMatchRow> query(const std::vector<std::string>& words, std::size_t limit = 100,
                                    TextRowFilter filter = [](const core::Entry&) { return true; }) {
        auto rows = full_text_query(*index, root, words, words, limit, filter);
        EXPECT_TRUE(rows) << rows.error().display_text();
        return rows ? *rows : std::vector<TextMatchRow>{};
    }
    static std::vector<std::string> row_names(const std::vector<TextMatchRow>& rows) {
        std::vector<std::string> out;
        for (const TextMatchRow& row : rows) out.emplace_back(row.entry.name());
        return out;
    }
};

TEST_F(FullTextQueryTest, RanksPhraseThenCountThenNaturalName) {
    add("a-words-apart.txt", "sky and blue sea");  // no phrase, count 2
    add("z-phrase.txt", "the blue sky");                 // phrase, count 2
    add("file10.txt", "blue sky blue sky");              // phrase, count 4
    add("file9.txt", "blue sky blue sky");
    add("other.txt", "nothing to see");
    add("deeper/inner.txt", "sky blue");  // no phrase, count 2
    EXPECT_EQ(row_names(query({"blue", "sky"})),
              (std::vector<std::string>{"file9.txt", "file10.txt", "z-phrase.txt", "a-words-apart.txt", "inner.txt"}));
}

TEST_F(FullTextQueryTest, RowFieldsAndPagesOnlyForPdfPaths) {
    const std::string text = "first page\fsecond page\fthe treasure lies here";
    for (const char* name : {"report.PDF", "report.txt"}) {
        const std::string path = temp.write_file(std::string("root/") + name, "x").string();
        StoreRequest request;
        request.text = text;
        store(path, request);
    }
    const auto rows = query({"treasure"});
    ASSERT_EQ(rows.size(), 2u);
    std::map<std::string, std::optional<std::uint32_t>> pages;
    for (const TextMatchRow& row : rows) {
        pages[std::string(row.entry.name())] = row.page;
        EXPECT_EQ(row.match_count, 1u);
        EXPECT_FALSE(row.phrase);
        EXPECT_EQ(row.entry.size, 1u);
        EXPECT_TRUE(row.entry.modified);
        EXPECT_NE(row.entry.kind_label, 0);
        EXPECT_NE(row.snippet.find("treasure"), std::string::npos);
    }
    EXPECT_EQ(pages["report.PDF"], 3u);
    EXPECT_EQ(pages["report.txt"], std::nullopt);
}

TEST_F(FullTextQueryTest, KeepsPagesByTheLastFourBytes) {
    const struct {
        const char* path;
        bool keeps;
    } cases[] = {{"/a.pdf", true}, {"/a.PdF", true}, {".pdf", false}, {"/a.pdfx", false}, {"/apdf", false},
                 {"/문서.pdf", true}};
    for (const auto& c : cases) EXPECT_EQ(keeps_page_for(c.path), c.keeps) << c.path;
}

TEST_F(FullTextQueryTest, EmptyAnswers) {
    add("a.txt", "some words here");
    // Punctuation gives no MATCH expression; another folder holds nothing indexed.
    EXPECT_TRUE(query({"!!"}).empty());
    auto elsewhere = full_text_query(*index, (temp / "empty").string(), std::vector<std::string>{"some"},
                                     std::vector<std::string>{"some"}, 10, [](const core::Entry&) { return true; });
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(elsewhere->empty());
    int calls = 0;
    EXPECT_TRUE(query({"some"}, 0, [&](const core::Entry&) { return ++calls, true; }).empty());
    EXPECT_EQ(calls, 0);
}

TEST_F(FullTextQueryTest, LimitCountsOnlyRowsTheFilterKeeps) {
    for (int i = 1; i <= 5; ++i) add("f" + std::to_string(i) + ".txt", "word");
    const auto rows = query({"word"}, 2, [](const core::Entry& e) { return e.name() != "f1.txt"; });
    EXPECT_EQ(row_names(rows), (std::vector<std::string>{"f2.txt", "f3.txt"}));
}

TEST_F(FullTextQueryTest, WithoutWordsListsTextFilesByNameReadingOnlyWhatIsKept) {
    for (const char* name : {"e10.txt", "e9.txt", "c.txt", "b.txt", "a.txt"}) add(name, std::string("  text   of\n ") + name);
    std::vector<std::string> filtered;
    const auto rows = query({}, 2, [&](const core::Entry& e) {
        filtered.emplace_back(e.name());
        return true;
    });
    EXPECT_EQ(row_names(rows), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(filtered, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(rows[0].snippet, "text of a.txt");
    EXPECT_EQ(rows[0].match_count, 0u);
    EXPECT_FALSE(rows[0].page);
}

TEST_F(FullTextQueryTest, WithoutWordsSkipsAFileRewrittenAfterTheListing) {
    const std::string first = add("a.txt", "old text");
    add("b.txt", "other text");
    bool rewritten = false;
    const auto rows = query({}, 10, [&](const core::Entry& e) {
        if (!rewritten) {
            // The listing is read; the indexer stores a new version before the body is read back.
            rewritten = true;
            const std::atomic<bool> stopped{false};
            StoreRequest request;
            request.text = "new text, longer";
            auto stored = index->with_write_txn_store(stopped, first, FileStamp{8, *e.modified}, 2,
                                                      FileStamp{16, *e.modified + 5}, request);
            EXPECT_TRUE(stored && *stored);
        }
        return true;
    });
    EXPECT_EQ(row_names(rows), (std::vector<std::string>{"b.txt"}));
}

// Rows are ranked first and their texts read again only once the filter has
// kept them: a file rewritten in between is left out and the next one fills
// its place.
TEST_F(FullTextQueryTest, WithWordsAFileRewrittenAfterRankingGivesWayToTheNext) {
    const std::string first = add("a.txt", "word word word");
    add("b.txt", "word word");
    add("c.txt", "word");
    std::vector<std::string> filtered;
    const auto rows = query({"word"}, 2, [&](const core::Entry& e) {
        if (filtered.empty()) {
            const std::atomic<bool> stopped{false};
            StoreRequest request;
            request.text = "word word word, and more";
            auto stored = index->with_write_txn_store(stopped, first, FileStamp{14, *e.modified}, 2,
                                                      FileStamp{24, *e.modified + 5}, request);
            EXPECT_TRUE(stored && *stored);
        }
        filtered.emplace_back(e.name());
        return true;
    });
    EXPECT_EQ(row_names(rows), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(filtered, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].match_count, 2u);
    EXPECT_EQ(rows[0].snippet, "word word");
}

// The rows of the plain single-statement form, which reads every body under
// one lock and cuts a snippet for each before sorting them all.
std::vector<TextMatchRow> rows_of_one_statement(ContentIndex& index, const std::string& root,
                                                const std::vector<std::string>& words, std::size_t limit) {
    std::vector<std::string> terms;
    for (const std::string& word : words) {
        if (std::ranges::find(terms, word) == terms.end()) terms.push_back(word);
    }
    std::vector<TextMatchRow> expected;
    const std::optional<std::string> expression = build_match_query(terms);
    if (!expression) return expected;
    const FolderRange range = index_folder_key(root);
    (void)index.with_connection([&](Connection& connection) {
        return for_each_row(connection,
                            "SELECT file.path, file.size, file.modified, body.text FROM gram JOIN file ON file.id = "
                            "gram.rowid JOIN body ON body.id = file.id WHERE gram MATCH ?1 AND file.path >= ?2 AND "
                            "file.path < ?3",
                            {SqlValue(*expression), SqlValue(range.lower), SqlValue(range.upper)},
                            [&](const Statement& row) -> IndexResult<void> {
                                auto match = core::content_match_snippets(terms, words, *row.column_text(3));
                                if (match) {
                                    expected.push_back({indexed_file_entry(*row.column_text(0), *row.column_int(1),
                                                                           *row.column_double(2)),
                                                        match->snippet, std::nullopt, match->hits, match->phrase});
                                }
                                return {};
                            });
    });
    std::ranges::stable_sort(expected, [](const TextMatchRow& a, const TextMatchRow& b) {
        if (a.phrase != b.phrase) return a.phrase;
        if (a.match_count != b.match_count) return a.match_count > b.match_count;
        return core::natural_compare(a.entry.name(), b.entry.name()) == std::strong_ordering::less;
    });
    if (expected.size() > limit) expected.resize(limit);
    return expected;
}

// Each query, at each limit, gives the rows the single statement gives.
void expect_queries_answer_as_one_statement(ContentIndex& index, const std::string& root,
                                            const std::vector<std::vector<std::string>>& queries,
                                            std::initializer_list<std::size_t> limits, const char* how) {
    SCOPED_TRACE(how);
    for (const std::vector<std::string>& query_words : queries) {
        std::vector<std::string> folded;
        for (const std::string& word : query_words) folded.push_back(core::fold_text(word));
        std::vector<std::string> terms;
        for (const std::string& word : folded) {
            if (std::ranges::find(terms, word) == terms.end()) terms.push_back(word);
        }
        for (const std::size_t limit : limits) {
            const std::vector<TextMatchRow> expected = rows_of_one_statement(index, root, folded, limit);
            auto rows = full_text_query(index, root, terms, folded, limit, [](const core::Entry&) { return true; });
            ASSERT_TRUE(rows) << rows.error().display_text();
            EXPECT_EQ(*rows, expected) << query_words.front() << " " << query_words.size() << " limit " << limit;
        }
    }
}

// Ranking reads texts in chunks with the lock released in between, and only
// as many as the index's counts say could still rank first: the rows and
// their order are those of the single statement.
TEST_F(FullTextQueryTest, ChunkedReadsGiveTheSameRowsAsOneStatement) {
    const char* texts[] = {"alpha beta", "beta alpha alpha", "alpha", "gamma alpha beta alpha", "beta"};
    for (int i = 0; i < 3 * static_cast<int>(body_read_chunk) + 7; ++i) {
        add("d" + std::to_string(i % 17) + "/n" + std::to_string(i) + ".txt", texts[i % 5]);
    }
    const std::vector<std::string> words{"alpha", "beta"};
    const std::vector<TextMatchRow> expected = rows_of_one_statement(*index, root, words, 60);
    ASSERT_EQ(expected.size(), 60u);
    ASSERT_GT(expected.front().match_count, expected.back().match_count);
    const auto rows = query(words, 60);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], expected[i]) << i;
        if (!(rows[i] == expected[i])) break;
    }
}

// Where the index's counts bound the text's and where they cannot (Hangul
// and mixed words, a lone syllable, jamo written one by one, one-letter and
// repeated words, words the text holds inside longer ones, run together or
// across punctuation), the answer is the single statement's.
TEST_F(FullTextQueryTest, RankingOnTheIndexCountsKeepsTheOrderOfReadingEveryText) {
    const std::vector<std::string> pieces = {"budget", "Budget", "budgets", "meeting", "notes", "budget-meeting",
                                             "budgetmeeting", "a", "a,", "café", "CAFE\u0301", "회의록", "회의록을",
                                             "e-mail", "email", "x", "x.", "...", " - ", "\n", "\f", "ab", "abab",
                                             "예산", "보고서", "예산보고서", "예산, 보고서", "회의", "회", "회의회의",
                                             "프로젝트", "프로젝트contract", "contract", "contract계약", "회의록budget",
                                             "회의\u11AB", "\u1112\u116C의", "회\u1175"};
    // A file row far ahead makes the ids of the rows added next jump, so that
    // the index reads as a large one whose first ids hold most rows: a common
    // word matches there often and the rest is matched in ranges on threads,
    // a rare one is matched in one statement.
    int gaps = 0;
    const auto skip_ids = [&] {
        const std::string path = "/elsewhere/gap" + std::to_string(++gaps);
        ASSERT_TRUE(index->with_connection([&](Connection& connection) {
            return for_each_row(connection,
                                "INSERT INTO file (id, path, size, modified, has_text)"
                                " SELECT max(id) + 2500, ?1, 0, 0, 0 FROM file",
                                {SqlValue(path)}, [](const Statement&) -> IndexResult<void> { return {}; });
        }));
    };
    std::mt19937 rng(3);
    for (int i = 0; i < 400; ++i) {
        if (i == 300) skip_ids();
        std::string text;
        for (std::size_t n = 1 + rng() % 30; n > 0; --n) text += pieces[rng() % pieces.size()] + " ";
        add("f" + std::to_string(i % 7) + "/doc" + std::to_string(i) + ".txt", text);
        if (i % 10 == 0) {
            // The same text beside the folder searched, where no row may come from.
            const std::string beside = temp.write_file("beside/doc" + std::to_string(i) + ".txt", text).string();
            StoreRequest request;
            request.text = text;
            store(beside, request);
        }
    }
    skip_ids();
    // Rows equal but for their names, and names equal but for case or folder.
    for (const char* folder : {"f1", "f2", "f3"}) {
        for (const char* name : {"same name.txt", "Same Name.txt", "file10.txt", "file9.txt", "회의록.txt"}) {
            add(std::string(folder) + "/" + name, "budget meeting notes a 회의록 email ab");
        }
    }
    const std::vector<std::vector<std::string>> queries = {
        {"budget"}, {"budget", "meeting"}, {"meeting", "budget", "notes"}, {"a"}, {"a", "budget"},
        {"budget", "budget"}, {"café"}, {"cafe"}, {"회의록"}, {"회의록", "budget"}, {"e", "mail"}, {"email"},
        {"ab"}, {"abab"}, {"x", "ab"},
        // Hangul words and words of both scripts, apart, run together and repeated; a lone syllable.
        {"예산", "보고서"}, {"보고서", "예산"}, {"예산보고서"}, {"회의"}, {"회의", "회의"}, {"회"}, {"회", "의록"},
        {"프로젝트", "contract"}, {"contract", "계약"}, {"회의록", "budget", "meeting"}, {"budget", "budget"},
        {"budgetmeeting"}, {"ab", "ab"}};
    const auto answer_every_query = [&](const char* how) {
        expect_queries_answer_as_one_statement(*index, root, queries, {5, 400}, how);
    };
    answer_every_query("whole words on the word suffixes");
    // An index still filling its suffix rows (here with the first texts'
    // rows missing) answers from the bigrams alone.
    index->with_connection([](Connection& connection) {
        ASSERT_TRUE(execute(connection, "DELETE FROM meta WHERE key = 'suffix-rows'"));
        for (std::int64_t id = 1; id <= 50; ++id) ASSERT_TRUE(delete_suffix_row(connection, id));
    });
    answer_every_query("every word on the bigrams");
}

// Which token table answers: whole ASCII and Hangul words the suffixes,
// once every text has its suffix row; a lone syllable and words of other
// scripts the bigrams. With the bigram rows gone only the first still find
// the text.
TEST_F(FullTextQueryTest, WholeWordsAreMatchedOnTheSuffixesOnceEveryTextHasThem) {
    add("a.txt", "budget meeting 회의록 회 Ελλάδα");
    index->with_connection([](Connection& connection) { ASSERT_TRUE(execute(connection, "DELETE FROM gram")); });
    const auto found = [&](const std::vector<std::string>& words) { return query(words).size(); };
    EXPECT_EQ(found({"budget", "meeting"}), 1u);
    EXPECT_EQ(found({"회의록"}), 1u);
    EXPECT_EQ(found({"회"}), 0u);
    EXPECT_EQ(found({"ελλαδα"}), 0u);
    index->with_connection([](Connection& connection) {
        ASSERT_TRUE(execute(connection, "DELETE FROM meta WHERE key = 'suffix-rows'"));
    });
    EXPECT_EQ(found({"budget", "meeting"}), 0u);
}

// An index of more than a few thousand rows is matched in ranges of rowids
// on several threads, on the word suffixes without a probe and on the
// bigrams after one: every row, those where the ranges meet and those of
// the open first and last ranges too, is there once, in the single
// statement's order ("every" is in every text).
TEST_F(FullTextQueryTest, AnIndexMatchedInRangesAnswersAsOneStatement) {
    const char* texts[] = {"alpha beta", "beta alpha alpha", "alpha", "gamma alpha beta alpha", "beta", "delta"};
    const std::atomic<bool> stopped{false};
    auto stored = index->with_write_txn(stopped, [&](IndexTxn& txn) -> IndexResult<bool> {
        for (int i = 0; i < 6200; ++i) {
            const std::string text = std::string(texts[i % 6]) + (i % 997 == 0 ? " rare" : "") + " every";
            const std::string path = root + "/d" + std::to_string(i % 31) + "/n" + std::to_string(i) + ".txt";
            if (auto r = txn.insert_file(path, static_cast<std::int64_t>(text.size()), text, 1.7e9); !r) {
                return std::unexpected(r.error());
            }
        }
        return true;
    });
    ASSERT_TRUE(stored) << stored.error().display_text();
    const auto answer_every_query = [&](const char* how) {
        SCOPED_TRACE(how);
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"every"}, {"alpha", "beta"}, {"rare"}, {"beta", "rare"}}) {
            for (const std::size_t limit : {std::size_t{3}, std::size_t{7000}}) {
                const std::vector<TextMatchRow> expected = rows_of_one_statement(*index, root, words, limit);
                EXPECT_EQ(query(words, limit), expected) << words.front() << " " << words.size() << " limit " << limit;
            }
        }
    };
    answer_every_query("whole words on the word suffixes");
    index->with_connection(
        [](Connection& connection) { ASSERT_TRUE(execute(connection, "DELETE FROM meta WHERE key = 'suffix-rows'")); });
    answer_every_query("every word on the bigrams");
}

// Words longer than a suffix token: present, absent with their first ten
// characters in many texts, inside longer words, run together, across
// punctuation and in other forms; common and rare words, two words, Korean.
// Every one of twenty queries answers as the single statement does.
TEST_F(FullTextQueryTest, LongWordsAnswerAsOneStatement) {
    const std::vector<std::string> pieces = {
        "budget", "meeting", "redistribute", "redistributed", "Redistributing", "redistribu", "redistribut",
        "merchantable", "implementation", "documentation", "implementations", "responsibility", "re-distribution",
        "redistribu-tion", "redistribu\u00ADtion", "ＲＥＤＩＳＴＲＩＢＵＴＥＤ", "re\u0301distributed", "회의록",
        "정보통신망이용촉진및정보보호등에관한법률", "정보통신망이용촉진및", "정보통신망", "이용촉진및정보보호"};
    std::mt19937 rng(11);
    for (int i = 0; i < 240; ++i) {
        std::string text;
        for (std::size_t n = 1 + rng() % 12; n > 0; --n) text += pieces[rng() % pieces.size()] + " ";
        if (i % 40 == 3) text += "the redistribution of the budget";
        if (i % 60 == 7) text += "redistributionredistribution, zanzibar";
        if (i % 50 == 9) text += "implementation documentation responsibility implementations";
        add("f" + std::to_string(i % 5) + "/doc" + std::to_string(i) + ".txt", text);
    }
    const std::vector<std::vector<std::string>> queries = {
        {"budget"}, {"redistribution"}, {"redistributed"}, {"merchantability"}, {"redistributions"},
        {"redistribu"}, {"redistribut"}, {"implementation", "documentation"}, {"budget", "redistribution"},
        {"redistribution", "budget"}, {"merchantable", "merchantability"},
        {"정보통신망이용촉진및정보보호등에관한법률"}, {"정보통신망이용촉진및개인정보보호"}, {"정보통신망"},
        {"이용촉진및정보보호등에관한"}, {"회의록"}, {"zanzibar"}, {"ionredistribution"}, {"abcdefghijklmnop"},
        {"responsibility", "implementations"}};
    ASSERT_EQ(queries.size(), 20u);
    const auto answer_every_query = [&](const char* how) {
        expect_queries_answer_as_one_statement(*index, root, queries, {5, 300}, how);
    };
    answer_every_query("whole words on the word suffixes");
    index->with_connection(
        [](Connection& connection) { ASSERT_TRUE(execute(connection, "DELETE FROM meta WHERE key = 'suffix-rows'")); });
    answer_every_query("every word on the bigrams");
}

TEST_F(FullTextQueryTest, TheFilterRunsWithoutTheIndexLock) {
    add("a.txt", "shared word");
    add("b.txt", "shared word");
    // A write from inside the filter would deadlock if the query still held the lock.
    const auto rows = query({"shared"}, 10, [&](const core::Entry&) {
        return index->set_meta("probe", "x").has_value();
    });
    EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
}  // namespace vorna::content
