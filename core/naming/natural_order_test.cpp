#include "core/naming/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vorna::core {
namespace {

class HangulFlag {
public:
    explicit HangulFlag(bool on) : saved_(hangul_first()) { set_hangul_first(on); }
    ~HangulFlag() { set_hangul_first(saved_); }
    HangulFlag(const HangulFlag&) = delete;
    HangulFlag& operator=(const HangulFlag&) = delete;

private:
    bool saved_;
};

// Each pair must compare as less, in both flag states unless marked.
struct LessCase {
    std::string a;
    std::string b;
};

TEST(NaturalCompare, OrderedPairs) {
    const std::string forty(40, '9');
    const std::string thirty_nine(39, '9');
    const std::vector<LessCase> table = {
        {"file2", "file10"},
        {"x9", "x10"},
        {thirty_nine, forty},
        {"a" + thirty_nine + "b", "a" + forty + "a"},
        {"file01", "file1"},
        {"0", "00"},
        {"x09", "x9"},
        {"a", "a0"},
        {"a", "a1"},
        {"a1", "ab"},
        {"", "a"},
        {"Apple", "apple"},
        {"Café", "cafe"},
        {"cafe", "Cafés"},
        {"１", "2"},
        {"1", "①"},
        {"1", "\u0661"},
        {"1", "가"},
        {"!", "가"},
        {"file 2", "file10"},
    };
    for (bool flag : {false, true}) {
        HangulFlag scope(flag);
        for (const LessCase& c : table) {
            SCOPED_TRACE(c.a + " < " + c.b + (flag ? " (Hangul first)" : ""));
            EXPECT_EQ(natural_compare(c.a, c.b), std::strong_ordering::less);
            EXPECT_EQ(natural_compare(c.b, c.a), std::strong_ordering::greater);
        }
    }
}

TEST(NaturalCompare, EqualOnlyWhenByteIdentical) {
    EXPECT_EQ(natural_compare("", ""), std::strong_ordering::equal);
    EXPECT_EQ(natural_compare("file01", "file01"), std::strong_ordering::equal);
    EXPECT_EQ(natural_compare("가나", "가나"), std::strong_ordering::equal);
    EXPECT_NE(natural_compare("Ａ", "a"), std::strong_ordering::equal);
}

TEST(NaturalCompare, HangulFirstFlag) {
    {
        HangulFlag scope(false);
        EXPECT_EQ(natural_compare("abc", "가나"), std::strong_ordering::less);
        EXPECT_EQ(natural_compare("Zeta", "가"), std::strong_ordering::less);
    }
    {
        HangulFlag scope(true);
        EXPECT_EQ(natural_compare("가나", "abc"), std::strong_ordering::less);
        EXPECT_EQ(natural_compare("힣", "Ä"), std::strong_ordering::less);
        EXPECT_EQ(natural_compare("가", "日本"), std::strong_ordering::less);
        EXPECT_EQ(natural_compare("\u3131", "a"), std::strong_ordering::less);
        // Punctuation below 'a' stays before the Hangul block, as without the flag.
        for (const char* name : {"_backup", "[draft]", "`x", "^up", "\\x", "]"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(natural_compare(name, "가"), std::strong_ordering::less);
            EXPECT_EQ(natural_compare("힣", name), std::strong_ordering::greater);
        }
        // Before this was mended: 'a' < '①' < '가' < 'a', a cycle.
        const auto ab = natural_compare("a", "①");
        const auto bc = natural_compare("①", "가");
        const auto ca = natural_compare("가", "a");
        EXPECT_FALSE(ab < 0 && bc < 0 && ca < 0);
    }
}

TEST(NaturalCompare, FoldedEntryPointMatchesTextEntryPoint) {
    const std::vector<char32_t> a = {U'f', U'i', U'l', U'e', U'2'};
    const std::vector<char32_t> b = {U'f', U'i', U'l', U'e', U'1', U'0'};
    EXPECT_EQ(natural_compare_folded(a, b, "File2", "file10"), std::strong_ordering::less);
    EXPECT_EQ(natural_compare_folded(a, a, "File2", "file2"), std::strong_ordering::less);
    EXPECT_EQ(natural_compare_folded({}, {}, "", ""), std::strong_ordering::equal);
}

// Random names over an alphabet picked to hit every rule: digits with leading
// zeros, Latin letters of both cases, accents, Hangul letters and syllables,
// symbols on both sides of 'A', and full-width forms.
std::vector<std::string> random_names(std::size_t count, std::mt19937& rng) {
    const std::vector<std::string> alphabet = {"0", "1", "9", "a", "B", "z", "é", "가", "힣", "ㄱ", "①", "_", "!",
                                               " ", "~", "Ａ", "１", "日", "ß", "Σ", "ς", "\u3000", "-", ".",
                                               "[", "`"};
    std::uniform_int_distribution<std::size_t> length(0, 5);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (std::size_t n = length(rng); n > 0; --n) name += alphabet[pick(rng)];
        names.push_back(name);
    }
    return names;
}

TEST(NaturalCompare, IsAStrictWeakOrderInBothFlagStates) {
    std::mt19937 rng(20240611);
    const std::vector<std::string> names = random_names(300, rng);
    std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
    for (bool flag : {false, true}) {
        HangulFlag scope(flag);
        for (int round = 0; round < 20000; ++round) {
            const std::string& a = names[pick(rng)];
            const std::string& b = names[pick(rng)];
            const std::string& c = names[pick(rng)];
            const auto ab = natural_compare(a, b);
            ASSERT_EQ(natural_compare(b, a), 0 <=> ab) << a << " | " << b;
            ASSERT_EQ(ab == 0, a == b) << a << " | " << b;
            if (ab < 0 && natural_compare(b, c) < 0) {
                ASSERT_TRUE(natural_compare(a, c) < 0) << a << " < " << b << " < " << c << " flag " << flag;
            }
        }
        // A sort of the whole set is then well defined: every neighbour pair is in order.
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string& x, const std::string& y) { return natural_compare(x, y) < 0; });
        for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_TRUE(natural_compare(sorted[i - 1], sorted[i]) <= 0);
    }
}

}  // namespace
}  // namespace vorna::core
