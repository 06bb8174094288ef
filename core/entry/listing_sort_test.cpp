#include "core/entry/listing_sort.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/naming/natural_order.h"
#include "core/text/kind_names.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <cmath>
#include <limits>

namespace vorna::core {
namespace {

using Names = std::vector<std::string>;

Entry file(std::string name, std::optional<std::uint64_t> size = std::nullopt) {
    Entry e = Entry::make("/d/" + name, true);
    e.size = size;
    return e;
}

Entry folder(std::string name, std::optional<std::uint64_t> size = std::nullopt) {
    Entry e = Entry::make("/d/" + name, false);
    e.size = size;
    return e;
}

Names sorted_names(std::vector<Entry> entries, ColumnKind column, bool ascending, const TagsByPathKey& tags = {}) {
    sort_entries(entries, column, ascending, tags);
    Names names;
    for (const Entry& e : entries) names.emplace_back(e.name());
    return names;
}

TEST(ListingSort, BySizeFoldersFirstMissingLast) {
    const std::vector<Entry> entries = {file("small", 10), file("none"),  folder("dirB"), file("big", 900),
                                        folder("dirA", 5), file("mid", 50), folder("dirC", 7)};
    EXPECT_EQ(sorted_names(entries, ColumnKind::size, false),
              (Names{"dirC", "dirA", "dirB", "big", "mid", "small", "none"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::size, true),
              (Names{"dirA", "dirC", "dirB", "small", "mid", "big", "none"}));
}

TEST(ListingSort, TimesThatAreAbsentOrNotFiniteComeLast) {
    std::vector<Entry> entries = {file("c"), file("nan"), file("old"), file("inf"), file("new")};
    entries[1].modified = std::nan("");
    entries[2].modified = 100.5;
    entries[3].modified = std::numeric_limits<double>::infinity();
    entries[4].modified = 200.25;
    EXPECT_EQ(sorted_names(entries, ColumnKind::modified, true), (Names{"old", "new", "c", "inf", "nan"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::modified, false), (Names{"new", "old", "c", "inf", "nan"}));

    // Each time column reads its own field.
    std::vector<Entry> dated = {file("a"), file("b")};
    dated[0].created = 2;
    dated[1].created = 1;
    dated[0].last_used = 1;
    dated[1].last_used = 2;
    dated[0].set_added(5);
    EXPECT_EQ(sorted_names(dated, ColumnKind::created, true), (Names{"b", "a"}));
    EXPECT_EQ(sorted_names(dated, ColumnKind::lastUsed, true), (Names{"a", "b"}));
    EXPECT_EQ(sorted_names(dated, ColumnKind::added, false), (Names{"a", "b"}));
}

// Times before 1970 are negative, and minus zero is the same time as zero.
TEST(ListingSort, NegativeTimesAndBothZerosInEitherDirection) {
    std::vector<Entry> entries = {file("b"), file("a"), file("neg"), file("pos"), file("c")};
    entries[0].modified = 0.0;
    entries[1].modified = -0.0;
    entries[2].modified = -5.5;
    entries[3].modified = 3;
    entries[4].modified = -0.0;
    EXPECT_EQ(sorted_names(entries, ColumnKind::modified, true), (Names{"neg", "a", "b", "c", "pos"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::modified, false), (Names{"pos", "a", "b", "c", "neg"}));
}

TEST(ListingSort, TiesGoByTitleAscendingThenInputOrder) {
    EXPECT_EQ(sorted_names({file("b", 10), file("a", 10)}, ColumnKind::size, true), (Names{"a", "b"}));
    EXPECT_EQ(sorted_names({file("b", 10), file("a", 10)}, ColumnKind::size, false), (Names{"a", "b"}));

    std::vector<Entry> twins = {file("same", 1), file("same", 1), file("same", 1)};
    twins[0].path = "/x/first";
    twins[1].path = "/x/second";
    twins[2].path = "/x/third";
    for (Entry& twin : twins) twin.set_name("same"); // one title, three paths
    for (bool ascending : {true, false}) {
        std::vector<Entry> copy = twins;
        sort_entries(copy, ColumnKind::size, ascending, {});
        EXPECT_EQ(copy, twins);
    }

    std::vector<Entry> none;
    sort_entries(none, ColumnKind::name, true, {});
    EXPECT_TRUE(none.empty());
}

TEST(ListingSort, ByNameUsesTitlesInNaturalOrder) {
    std::vector<Entry> entries = {file("file10"), file("zeta"), file("File2"), file("beta"), Entry::make("/", true), folder("Zulu")};
    entries[1].set_display_name("Alpha");
    EXPECT_EQ(sorted_names(entries, ColumnKind::name, true), (Names{"Zulu", "zeta", "beta", "File2", "file10", ""}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::name, false), (Names{"Zulu", "file10", "File2", "beta", "zeta", ""}));
}

TEST(ListingSort, TextColumns) {
    std::vector<Entry> entries = {file("a"), file("b"), file("c"), file("d")};
    entries[0].kind_label = 577; // "텍스트 문서"
    entries[1].kind_label = 578; // "PDF 문서"
    entries[3].kind_label = 578;
    entries[0].set_version("1.10");
    entries[1].set_version("1.9");
    entries[2].set_version("");
    entries[2].set_description("x");
    EXPECT_EQ(sorted_names(entries, ColumnKind::kind, true), (Names{"b", "d", "a", "c"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::kind, false), (Names{"a", "b", "d", "c"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::version, true), (Names{"b", "a", "c", "d"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::description, false), (Names{"c", "a", "b", "d"}));
}

TEST(ListingSort, ByTags) {
    const std::vector<Entry> entries = {file("one"), file("two"), file("three"), file("four")};
    const TagsByPathKey tags = {
        {"\\d\\one", {"Work", "home"}},  // joined as "home, Work"
        {"\\d\\two", {"alpha"}},
        {"\\d\\three", {}},
    };
    EXPECT_EQ(sorted_names(entries, ColumnKind::tags, true, tags), (Names{"two", "one", "four", "three"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::tags, false, tags), (Names{"one", "two", "four", "three"}));
    // "home, Work" sorts before "house": the joined text is what is compared.
    const TagsByPathKey more = {{"\\d\\one", {"Work", "home"}}, {"\\d\\two", {"house"}}};
    EXPECT_EQ(sorted_names({file("two"), file("one")}, ColumnKind::tags, true, more), (Names{"one", "two"}));
    EXPECT_EQ(sorted_names(entries, ColumnKind::tags, true, {}), (Names{"four", "one", "three", "two"}));
}

TEST(ListingSort, NaturalRanks) {
    const std::vector<std::optional<std::string_view>> texts = {"b", std::nullopt, "file10", "a", "b", "file2", "A"};
    EXPECT_EQ(natural_ranks(texts), (std::vector<std::uint32_t>{2, 0, 4, 1, 2, 3, 0}));
    EXPECT_TRUE(natural_ranks({}).empty());
}

// Ranks fold ASCII texts on their own and others through the full fold; both
// must agree with the comparison the rest of the program uses.
TEST(ListingSort, NaturalRanksAgreeWithNaturalCompare) {
    const std::vector<std::string> table = {
        "file2",      "File10",   "file010",  "a b",       "a_b",      "Zulu",     "zeta",    "사진 2",
        "사진 10",    "보고서",   "ㄱ",       "しゃしん",  "メモ",     "Résumé",   "resume",  "RESUME",
        "ＡＢＣ",     "abc",      "Ünïcode",  "x\xff\xfe", "",       "①",        "a.txt",   "a (2).txt",
        "2024-01-05", "2024-1-5", "#tag",     "~backup",   "Ωmega",    "ωmega",    "資料",    "İstanbul",
    };
    std::vector<std::optional<std::string_view>> texts(table.begin(), table.end());
    const std::vector<std::uint32_t> ranks = natural_ranks(texts);
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::size_t j = 0; j < table.size(); ++j) {
            EXPECT_EQ(ranks[i] <=> ranks[j], natural_compare(table[i], table[j])) << table[i] << " / " << table[j];
        }
    }
}

// The ranks agree with the comparison on names as people keep them, in both
// states of the Hangul-first flag: words in Latin (accents and case), Hangul,
// kana and ideographs, digits with leading zeros and long runs, punctuation
// on either side of the digits and of the Hangul block.
TEST(ListingSort, NaturalRanksAgreeWithNaturalCompareOnAMixedCorpus) {
    const std::vector<std::string> words = {"file", "File", "FILE", "Résumé", "resume", "사진", "보고서", "ㄱ",
                                            "メモ", "カタログ", "資料", "ΟΔΟΣ", "_", "`", "a", "Z", "é", "ａ"};
    const std::vector<std::string> numbers = {"", "0", "00", "1", "01", "001", "2", "10", "010", "９",
                                              "12345678901234567890", "1234567890123456789"};
    const std::vector<std::string> tails = {"", ".txt", " (2)", "b", "-1", "가", "~"};
    std::vector<std::string> table;
    std::size_t pick = 0;
    for (const std::string& word : words) {
        for (std::size_t n = 0; n < 8; ++n) {
            pick = (pick * 31 + 7) % (numbers.size() * tails.size() * words.size());
            const std::string& number = numbers[pick % numbers.size()];
            const std::string& tail = tails[(pick / numbers.size()) % tails.size()];
            const std::string& second = words[(pick / 5) % words.size()];
            table.push_back(n % 3 == 0 ? number + word + tail : word + number + tail + (n % 2 == 0 ? second : ""));
        }
    }
    const std::vector<std::optional<std::string_view>> texts(table.begin(), table.end());
    // The first disagreement, if any.
    const auto disagreement = [&]() -> std::optional<std::string> {
        const std::vector<std::uint32_t> ranks = natural_ranks(texts);
        for (std::size_t i = 0; i < table.size(); ++i) {
            for (std::size_t j = 0; j < table.size(); ++j) {
                if ((ranks[i] <=> ranks[j]) != natural_compare(table[i], table[j])) return table[i] + " / " + table[j];
            }
        }
        return std::nullopt;
    };
    const bool saved = hangul_first();
    for (const bool flag : {false, true}) {
        set_hangul_first(flag);
        EXPECT_EQ(disagreement(), std::nullopt) << (flag ? "Hangul first" : "code point order");
    }
    set_hangul_first(saved);
}

// A large folder's keys are made and sorted in blocks on several threads:
// the ranks are those of the same work on one thread, over names that share
// long beginnings (so that some buckets of the sort are large and others
// small), repeat, need the full fold, or are not UTF-8.
TEST(ListingSort, NaturalRanksAreTheSameWhenTheWorkIsSpreadOverThreads) {
    const std::vector<std::string> words = {"report", "Report", "계약서 meeting", "계약서 meeting-", "カタログ",
                                            "資料_資料_", "Résumé", "e\u0301", "ΟΔΟΣ", "ｶﾞ", "２０", "bad\xff",
                                            "2000-01-01 IMG", "a"};
    std::vector<std::string> table;
    for (int i = 0; i < 40'000; ++i) {
        const std::string& word = words[static_cast<std::size_t>(i) % words.size()];
        const std::string& second = words[static_cast<std::size_t>(i / 7) % words.size()];
        table.push_back(word + std::to_string(i % 9'000) + (i % 3 == 0 ? second : "") + (i % 5 == 0 ? ".txt" : ""));
    }
    std::vector<std::optional<std::string_view>> texts(table.begin(), table.end());
    texts[17] = std::nullopt;
    // Four threads taking the items in turn.
    std::atomic<std::size_t> spread_items{0};
    const SpreadWork spread = [&](std::size_t count, const std::function<void(std::size_t)>& work) {
        spread_items += count;
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (std::size_t item; (item = next++) < count;) work(item);
            });
        }
        for (std::thread& thread : threads) thread.join();
    };
    const bool saved = hangul_first();
    for (const bool flag : {false, true}) {
        set_hangul_first(flag);
        spread_items = 0;
        const std::vector<std::uint32_t> alone = natural_ranks(texts);
        const std::vector<std::uint32_t> spread_out = natural_ranks(texts, spread);
        ASSERT_GT(spread_items.load(), 2u) << "the work was spread";
        EXPECT_EQ(spread_out, alone) << (flag ? "Hangul first" : "code point order");
    }
    set_hangul_first(saved);
}

// Every code point that names are mostly written in (Latin to Arabic, kana,
// Hangul syllables, CJK ideographs), alone and between capitals, digits with
// leading zeros and other such code points, and beside the code points that
// fold only by the full rules (combining marks, full-width forms, the capital
// sigma, jamo, half-width kana and its sound mark, bytes that are not UTF-8)
// and digit runs longer than 255: the ranks are the places of the texts in
// the comparison's order, in both states of the Hangul-first flag.
TEST(ListingSort, NaturalRanksAgreeWithNaturalCompareOverEveryFoldedCodePoint) {
    std::vector<char32_t> points;
    for (char32_t c = 0x80; c < 0x800; ++c) points.push_back(c);
    for (char32_t c = 0x3040; c < 0x3100; ++c) points.push_back(c);
    for (char32_t c = 0xAC00; c <= 0xD7A3; c += 97) points.push_back(c);
    for (char32_t c = 0x4E00; c <= 0x9FFF; c += 89) points.push_back(c);
    const std::vector<std::string> by_rules = {"\u0301", "\uff21", "\uff11", "\u03a3", "\u3000", "\u3131",
                                               "\u1100", "\uff76\uff9e", "\xff", "\xe3\x81", "\u30ab\u3099"};
    const auto utf8 = [](char32_t c) {
        std::string text;
        base::append_utf8(text, c);
        return text;
    };
    std::vector<std::string> table;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string c = utf8(points[i]);
        const std::string neighbour = utf8(points[(i * 7919) % points.size()]);
        table.push_back(c);
        table.push_back("A" + c + "09");
        table.push_back("10" + c + neighbour + "2Z");
        table.push_back(c + "007" + by_rules[i % by_rules.size()] + "x");
    }
    const std::string long_run(300, '7');
    for (const std::string& text : {"a" + long_run, "a" + std::string(255, '9'), "a" + long_run + "1",
                                    "a0" + long_run + "\u00e9", "A" + long_run + "\u00c9b"}) {
        table.push_back(text);
    }
    std::sort(table.begin(), table.end());
    table.erase(std::unique(table.begin(), table.end()), table.end());
    // Shuffled, so that the input order says nothing of the natural order.
    std::vector<std::string> input = table;
    for (std::size_t i = input.size() - 1; i > 0; --i) std::swap(input[i], input[(i * 2654435761u) % (i + 1)]);
    const std::vector<std::optional<std::string_view>> texts(input.begin(), input.end());

    const bool saved = hangul_first();
    for (const bool flag : {false, true}) {
        set_hangul_first(flag);
        std::vector<std::uint32_t> expected(input.size());
        {
            std::vector<std::uint32_t> order(input.size());
            for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
            std::sort(order.begin(), order.end(),
                      [&](std::uint32_t a, std::uint32_t b) { return natural_compare(input[a], input[b]) < 0; });
            for (std::uint32_t place = 0; place < order.size(); ++place) expected[order[place]] = place;
        }
        const std::vector<std::uint32_t> ranks = natural_ranks(texts);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < input.size(); ++i) {
            if (ranks[i] == expected[i]) continue;
            if (++wrong <= 5) ADD_FAILURE() << input[i] << ": rank " << ranks[i] << ", expected " << expected[i];
        }
        EXPECT_EQ(wrong, 0u) << (flag ? "Hangul first" : "code point order");
    }
    set_hangul_first(saved);
}

// Every text column in either direction over a table with folders, repeated
// titles and values, titles apart from names and missing values gives the
// order the rules state: folders first, each group's missing values last,
// then the value in natural order, then the title ascending, then the input
// order.
TEST(ListingSort, TextColumnsFollowTheRulesOverAMixedTable) {
    const std::vector<std::string> stems = {"report", "Report", "사진", "file", "file10", "file9", "ä", "A", "zeta",
                                            "보고서 (2)", "", "memo.txt", "memo.pdf", "Memo.TXT"};
    const std::vector<std::string> versions = {"1.10", "1.9", "", "2", "1.9", "10.0"};
    const std::vector<std::string> descriptions = {"Alpha", "alpha", "", "베타", "x10", "x9"};
    const std::vector<TextId> kinds = {0, 577, 578, 577, 0};
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < 70; ++i) {
        const std::string& stem = stems[(i * 7) % stems.size()];
        Entry e = i % 5 == 0 ? folder(stem) : file(stem);
        e.path = "/d/" + std::to_string(i) + "/" + stem; // distinct paths, repeated names
        if (i % 9 == 4) e.set_display_name(stems[(i * 3) % stems.size()]);
        if (i % 4 != 3) e.set_version(versions[(i * 5) % versions.size()]);
        if (i % 3 != 1) e.set_description(descriptions[(i * 11) % descriptions.size()]);
        e.kind_label = kinds[(i * 13) % kinds.size()];
        entries.push_back(std::move(e));
    }
    const auto value_of = [](const Entry& e, ColumnKind column) -> std::optional<std::string> {
        const auto non_empty = [](const OptionalText& text) -> std::optional<std::string> {
            if (text && !text->empty()) return std::string(*text);
            return std::nullopt;
        };
        switch (column) {
            case ColumnKind::name:
                if (e.title().empty()) return std::nullopt;
                return std::string(e.title());
            case ColumnKind::version: return non_empty(e.version());
            case ColumnKind::description: return non_empty(e.description());
            case ColumnKind::kind: {
                std::string kind = kind_name_ko(e.kind_label, e.name());
                if (kind.empty()) return std::nullopt;
                return kind;
            }
            default: return std::nullopt;
        }
    };
    for (const ColumnKind column : {ColumnKind::name, ColumnKind::kind, ColumnKind::version, ColumnKind::description}) {
        for (const bool ascending : {true, false}) {
            std::vector<std::size_t> expected(entries.size());
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
            std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                const Entry& x = entries[a];
                const Entry& y = entries[b];
                if (x.is_file != y.is_file) return !x.is_file;
                const std::optional<std::string> vx = value_of(x, column), vy = value_of(y, column);
                if (vx.has_value() != vy.has_value()) return vx.has_value();
                if (vx) {
                    const std::strong_ordering by_value = natural_compare(*vx, *vy);
                    if (by_value != 0) return ascending ? by_value < 0 : by_value > 0;
                }
                return natural_compare(x.title(), y.title()) < 0;
            });
            std::vector<const Entry*> refs;
            for (const Entry& e : entries) refs.push_back(&e);
            sort_entry_refs(refs, column, ascending, {});
            std::vector<std::size_t> got;
            for (const Entry* e : refs) got.push_back(static_cast<std::size_t>(e - entries.data()));
            EXPECT_EQ(got, expected) << static_cast<int>(column) << (ascending ? " ascending" : " descending");
        }
    }
}

TEST(ListingSort, PointersSortLikeEntries) {
    const std::vector<Entry> entries = {file("b10", 5), folder("z"), file("b9", 5), file("a", 7)};
    std::vector<const Entry*> refs;
    for (const Entry& e : entries) refs.push_back(&e);
    sort_entry_refs(refs, ColumnKind::size, false, {});
    Names names;
    for (const Entry* e : refs) names.emplace_back(e->name());
    EXPECT_EQ(names, sorted_names(entries, ColumnKind::size, false));
    EXPECT_EQ(names, (Names{"z", "a", "b9", "b10"}));
}

TEST(ListingSort, OtherOrders) {
    EXPECT_EQ(archive_entry_order("x/b", true, "x/a.txt", false), std::strong_ordering::less);
    EXPECT_EQ(archive_entry_order("B.txt", false, "a.txt", false), std::strong_ordering::greater);
    EXPECT_EQ(archive_entry_order("d/Ä", false, "e/ä", false), std::strong_ordering::equal);
    EXPECT_EQ(archive_entry_order("ab", false, "a", false), std::strong_ordering::greater);

    EXPECT_EQ(name_bytes_order("B", "a"), std::strong_ordering::less);
    EXPECT_EQ(name_bytes_order("a", "ab"), std::strong_ordering::less);
    EXPECT_EQ(name_bytes_order("\xc3\xa9", "z"), std::strong_ordering::greater);

    // An invalid byte reads as U+FFFD, which sorts above every BMP letter
    // below it and equal to a real U+FFFD.
    EXPECT_EQ(lossy_name_order("a\xff", "a\xef\xbf\xbd"), std::strong_ordering::equal);
    EXPECT_EQ(lossy_name_order("\xff", "\xea\xb0\x80"), std::strong_ordering::greater);
    EXPECT_EQ(lossy_name_order("\xff", "\xf0\x9f\x98\x80"), std::strong_ordering::less);
    EXPECT_EQ(lossy_name_order("a", "a\xff"), std::strong_ordering::less);
}

}  // namespace
}  // namespace vorna::core
