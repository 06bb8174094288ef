#include "core/listing/row_keys.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/path/path.h"

namespace vorna::core {
namespace {

// Rows as a listing keeps them beside its keys: each row's entry holds the
// path its key was staged from.
struct Listed {
    std::deque<Entry> entries; // where they were made, for as long as their rows are
    std::vector<ListingRow> rows;
    RowKeys keys;
    RowPaths paths() const { return {rows.data(), nullptr}; }
    const Entry& entry(std::string_view path) { return entries.emplace_back(Entry::make(path, true)); }
    bool add(const RowKey& staged, const Entry& of) {
        if (!keys.add(paths(), staged)) return false;
        rows.push_back(EntryRow(&of, 0));
        return true;
    }
    bool add_path(std::string_view path) {
        const Entry& made = entry(path);
        if (!keys.add_path(paths(), made.path)) return false;
        rows.push_back(EntryRow(&made, 0));
        return true;
    }
    std::optional<std::size_t> position_of(std::string_view key) const { return keys.position_of(paths(), key); }
    std::string_view key_at(std::size_t position) const { return keys.key_at(paths(), position); }
};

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
        Listed listed;
        const Entry& before = listed.entry("/before");
        const Entry& entry = listed.entry(path);
        const RowKey first = listed.keys.stage_path(before.path);
        const RowKey staged = listed.keys.stage_path(entry.path);
        ASSERT_TRUE(listed.add(staged, entry)) << path;
        ASSERT_EQ(listed.add(first, before), normalize_path(path) != "\\before") << path;
        EXPECT_EQ(listed.keys.in_order(listed.paths()).front(), key) << path;
        EXPECT_EQ(listed.position_of(key), 0u) << path;
        EXPECT_EQ(listed.position_of("/before"),
                  normalize_path(path) != "\\before" ? std::optional<std::size_t>(1) : std::optional<std::size_t>(0))
            << path;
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
        Listed keys;
        ASSERT_TRUE(keys.add_path(c.first)) << c.first;
        EXPECT_EQ(keys.add_path(c.second), !c.same) << c.first << " then " << c.second;
        EXPECT_EQ(keys.position_of(row_key_of(c.second)),
                  c.same ? std::optional<std::size_t>(0) : std::optional<std::size_t>(1))
            << c.second;
        EXPECT_EQ(keys.key_at(0), row_key_of(c.first));
        EXPECT_EQ(keys.keys.size(), c.same ? 1u : 2u);
    }
}

// Keys read from their rows' paths and keys held apart (the drive-letter
// paths here), interleaved, while the lookup grows row by row.
TEST(RowKeys, AddsInOrderRefusesRepeatsAndFindsEveryKeyAsItGrows) {
    Listed keys;
    EXPECT_FALSE(keys.position_of("a").has_value()); // nothing added yet, not even room
    std::vector<std::string> added;
    for (int i = 0; i < 5000; ++i) {
        const std::string path = (i % 3 == 0 ? "C:/f/" : "/f/") + std::to_string(i);
        added.push_back(row_key_of(path));
        ASSERT_TRUE(keys.add_path(path)) << path;
        ASSERT_FALSE(keys.add_path(i % 2 == 0 ? "C:/f/0" : "c:\\f\\0")); // a repeat, also while the table grows
        if (i >= 1) ASSERT_FALSE(keys.add_path("/f/1/")) << path;
    }
    EXPECT_EQ(keys.keys.in_order(keys.paths()), added);
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(keys.position_of(added[i]), i);
    EXPECT_FALSE(keys.position_of("/f/5000"));
    EXPECT_FALSE(keys.position_of(""));

    const RowKeys copy = keys.keys;
    keys.keys.clear();
    EXPECT_EQ(keys.keys.size(), 0u);
    EXPECT_FALSE(keys.position_of(added[7]));
    EXPECT_EQ(copy.position_of(keys.paths(), added[7]), 7u); // a copy keeps its own table
    EXPECT_EQ(copy.position_of(keys.paths(), added[9]), 9u);
    keys.rows.clear();
    EXPECT_TRUE(keys.add_path("/f/7"));
    EXPECT_EQ(keys.position_of(added[7]), 0u);
    EXPECT_TRUE(keys.keys.add(keys.paths(), "\\f\\9"));
    EXPECT_EQ(keys.position_of("\\f\\9"), 1u);
}

// However long, a path that is its own key is read from its entry, in the
// table and in a copy of it.
TEST(RowKeys, LongPathIsReadFromItsEntry) {
    const std::string path = "/" + std::string(70'000, 'a');
    Listed keys;
    ASSERT_TRUE(keys.add_path("/short"));
    ASSERT_TRUE(keys.add_path(path));
    EXPECT_FALSE(keys.add_path(path));
    const RowKeys copy = keys.keys;
    for (const RowKeys* table : {static_cast<const RowKeys*>(&keys.keys), &copy}) {
        EXPECT_EQ(table->key_at(keys.paths(), 1), path);
        EXPECT_EQ(table->position_of(keys.paths(), path), 1u);
        EXPECT_EQ(table->key_at(keys.paths(), 0), "/short");
    }
}

TEST(RowKeys, EmptyKeyIsAKeyLikeAnyOther) {
    RowKeys keys;
    const RowPaths no_paths;
    keys.reserve(no_paths, 3);
    EXPECT_TRUE(keys.add(no_paths, ""));
    EXPECT_FALSE(keys.add(no_paths, ""));
    EXPECT_EQ(keys.position_of(no_paths, ""), 0u);
}

} // namespace
} // namespace vorna::core
