#include "content/index/index_paths.h"

#include <gtest/gtest.h>

namespace vorna::content {
namespace {

TEST(IndexPaths, NormalisedFormCollapsesComposesAndLowers) {
    // A decomposed Ü, and a capital sigma at the end of a word.
    EXPECT_EQ(normalize_index_path("/Home//U\xCC\x88/\xCE\xA3\xCE\x91\xCE\xA3"), "/home/\xC3\xBC/\xCF\x83\xCE\xB1\xCF\x82");
    EXPECT_EQ(normalize_index_path("\xC4\xB0"), "i\xCC\x87");  // dotted capital I
    EXPECT_TRUE(index_paths_equal("/A//b/", "/a/b/"));
    EXPECT_FALSE(index_paths_equal("/a/b", "/a/b/"));  // trailing separators are kept by this form
}

TEST(IndexPaths, FolderRangesSelectExactlyThePathsBelow) {
    struct Case {
        const char* folder;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"/home/u/Docs/", "/home/u/Docs/", "/home/u/Docs0"},
        {"/a/b///", "/a/b/", "/a/b0"},
        {"/", "/", "0"},
        {"c:\\Data\\", "C:\\Data\\", "C:\\Data]"},
        {"c:/Data", "C:\\Data\\", "C:\\Data]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const FolderRange range = index_folder_key(c.folder);
        EXPECT_EQ(range.lower, c.lower);
        EXPECT_EQ(range.upper, c.upper);
    }
    const FolderRange a = index_folder_key("/a");
    const auto inside = [&](std::string_view p) { return a.lower <= p && p < a.upper; };
    EXPECT_TRUE(inside("/a/b"));
    EXPECT_TRUE(inside("/a/b/c"));
    EXPECT_FALSE(inside("/a"));
    EXPECT_FALSE(inside("/ab"));
    EXPECT_FALSE(inside("/a-1/x"));
    EXPECT_FALSE(inside("/a0c"));
    const FolderRange all = whole_index_range();
    EXPECT_EQ(all.lower, "");
    EXPECT_EQ(all.upper, "\xF4\x8F\xBF\xBF");
}

TEST(IndexPaths, OutermostRootsDropNestedAndRelativeEntries) {
    const std::vector<std::string> roots = {"/a", "/a/b", "docs", "/c", "/a"};
    EXPECT_EQ(outermost_roots(roots), (std::vector<std::string>{"/a", "/c", "/a"}));
    const std::vector<std::string> spellings = {"/a/", "/a", "/a/x"};
    EXPECT_EQ(outermost_roots(spellings), (std::vector<std::string>{"/a/", "/a"}));
}

}  // namespace
}  // namespace vorna::content
