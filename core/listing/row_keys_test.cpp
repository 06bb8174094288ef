#include "core/listing/row_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/path/path.h"

namespace vorna::core {
namespace {

TEST(RowKeys, KeyOfAPathIsItsNormalForm) {
    // The quick form must give byte for byte what the general one gives,
    // also for the paths it hands over.
    const std::vector<std::string> paths = {
        "/home/user/a.txt",
        "/a",
        "/",
        "//",
        "/a/",
        "/a//",
        "//server/share/x",
        "//srv/share",
        "/a\\b/c",
        "/a/b\\",
        "\\\\srv\\s\\f",
        "C:/Users/x",
        "c:\\x\\",
        "relative/name",
        "x",
        "",
        "/a//b",
        "/한글/파일.txt",
        "/a/./b",
        "/a/../b",
        "///a",
        "/ends/in\\",
        "\\a",
        "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p",
    };
    for (const std::string& path : paths) {
        const std::string key = row_key_of(path);
        EXPECT_EQ(row_key_form(key), normalize_path(path)) << path;
        if (is_own_row_key(path)) EXPECT_EQ(key, path);
        // Staged behind another key, as a listing does.
        RowKeys keys;
        const std::string before = "/before";
        const RowKey first = keys.stage_path(before);
        const RowKey staged = keys.stage_path(path);
        ASSERT_TRUE(keys.add(staged)) << path;
        ASSERT_EQ(keys.add(first), normalize_path(path) != "\\before") << path;
        EXPECT_EQ(keys.in_order().front(), key) << path;
        EXPECT_EQ(keys.position_of(key), 0u) << path;
    }
}

// Spellings of one item share its key, whether the key is read from the
// path itself or copied into the table; spellings of two items do not.
TEST(RowKeys, EverySpellingOfAnItemFindsTheOneRow) {
    struct Case {
        std::string first;  // added as a row
        std::string second; // staged after it
        bool same = false;  // one item: refused as a repeat, found at the first row
    };
    const std::vector<Case> cases = {
        {"/d/x", "/d/x/", true},
        {"/d/x/", "/d/x", true},
        {"/d/x", "/d/x//", true},
        {"C:/Users/x", "c:\\Users\\x\\", true},
        {"//srv/share", "\\\\srv\\share", true},
        {"/d/x", "\\d\\x", false}, // a relative POSIX name with backslashes
        {"/d/a\\b", "/d/a/b", false},
        {"/d/x", "/d/X", false},
        {"/d/x", "/d//x", false},
    };
    for (const Case& c : cases) {
        RowKeys keys;
        ASSERT_TRUE(keys.add_path(c.first)) << c.first;
        EXPECT_EQ(keys.add_path(c.second), !c.same) << c.first << " then " << c.second;
        EXPECT_EQ(keys.position_of(row_key_of(c.second)), c.same ? std::optional<std::size_t>(0) :
                                                                   std::optional<std::size_t>(1))
            << c.second;
        EXPECT_EQ(keys.key_at(0), row_key_of(c.first));
        EXPECT_EQ(keys.size(), c.same ? 1u : 2u);
    }
}

TEST(RowKeys, AddsInOrderRefusesRepeatsAndFindsEveryKeyAsItGrows) {
    RowKeys keys;
    EXPECT_FALSE(keys.position_of("a").has_value()); // nothing added yet, not even room
    std::vector<std::string> added;
    for (int i = 0; i < 5000; ++i) {
        added.push_back("\\f\\" + std::to_string(i));
        ASSERT_TRUE(keys.add(added.back()));
        ASSERT_FALSE(keys.add(added.front())); // a repeat, also while the table grows
    }
    EXPECT_EQ(keys.in_order(), added);
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(keys.position_of(added[i]), i);
    EXPECT_FALSE(keys.contains("\\f\\5000"));
    EXPECT_FALSE(keys.contains(""));

    const RowKeys copy = keys;
    keys.clear();
    EXPECT_EQ(keys.size(), 0u);
    EXPECT_FALSE(keys.contains(added[7]));
    EXPECT_EQ(copy.position_of(added[7]), 7u); // a copy keeps its own table
    EXPECT_TRUE(keys.add(added[7]));
    EXPECT_EQ(keys.position_of(added[7]), 0u);
}

// A path too long to be pointed at is copied in: its key stays whole and
// apart from the path, in the table and in a copy of it.
TEST(RowKeys, PathLongerThanAPointedKeyIsCopied) {
    std::string path = "/" + std::string(70'000, 'a');
    const std::string key = path;
    RowKeys keys;
    ASSERT_TRUE(keys.add_path("/short"));
    ASSERT_TRUE(keys.add_path(path));
    EXPECT_FALSE(keys.add_path(path));
    const RowKeys copy = keys;
    path.assign(path.size(), 'b');
    for (const RowKeys* table : {static_cast<const RowKeys*>(&keys), &copy}) {
        EXPECT_EQ(table->key_at(1), key);
        EXPECT_EQ(table->position_of(key), 1u);
        EXPECT_EQ(table->key_at(0), "/short");
    }
}

TEST(RowKeys, EmptyKeyIsAKeyLikeAnyOther) {
    RowKeys keys;
    keys.reserve(3);
    EXPECT_TRUE(keys.add(""));
    EXPECT_FALSE(keys.add(""));
    EXPECT_EQ(keys.position_of(""), 0u);
}

} // namespace
} // namespace vorna::core
