#include "core/scope/exclusions.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/scope/path_forms.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

TEST(ExcludeRules, Patterns) {
    struct Case {
        std::string pattern, path;
        bool excluded;
    };
    const Case cases[] = {
        {"node_modules", "/r/a/node_modules", true},
        {"node_modules", "/r/a/node_modules/x", true},
        {"node_modules", "/r/a/Node_Modules", false},
        {"*.tmp", "/r/a/b.tmp", true},
        {"*.tmp", "/r/a/b.tmpx", false},
        {"build/*", "/r/x/build/y", true},
        {"build/*", "/r/x/build", false},
        {"a/b", "/r/x/a/b/c", true},
        {"a\\b", "/r/x/a/b", true},
        {"a/b", "/r/x/a/c/b", false},
        {"*", "/r", false},              // nothing below the root
        {"a*b*c", "/r/aXbYbZc", true},   // backtracking past a false start
        {"a*b", "/r/a/b", false},        // "*" never crosses a component
        {"caf\u0065\u0301", "/r/caf\u00e9", true},
        {"caf\u00e9", "/r/cafe\u0301", true},
        {"node_modules", "/r/node_modules", true},
    };
    for (const Case& c : cases) {
        const Paths entries{c.pattern};
        EXPECT_EQ(ExcludeRules::compile(entries).is_excluded("/r", c.path), c.excluded) << c.pattern << " " << c.path;
    }
}

TEST(ExcludeRules, TheRootsOwnComponentsAreNeverMatched) {
    const ExcludeRules rules = ExcludeRules::compile(Paths{"node_modules"});
    EXPECT_FALSE(rules.is_excluded("/r/node_modules", "/r/node_modules/x"));
    EXPECT_FALSE(rules.is_excluded("/r/node_modules/", "/r/node_modules"));
    EXPECT_TRUE(rules.is_excluded("/r/node_modules", "/r/node_modules/x/node_modules"));
}

// A walk tests each child of a folder it entered: the runs that end with the
// child's name must give what the whole path gives, wide rules and the
// root's own components included.
TEST(ExcludeRules, AChildIsJudgedByTheRunsEndingWithItsName) {
    const ExcludeRules rules =
        ExcludeRules::compile(Paths{"node_modules", "build/*/cache", "a/b", "*.tmp", "caf\u00e9"});
    int excluded = 0;
    for (const std::string root : {"/r", "/r/x", "/r/build"}) {
        for (const std::string folder : {"/r", "/r/x", "/r/build", "/r/build/y", "/r/x/a", "/r/build/y/z", "/r/x/a/q"}) {
            if (rules.is_excluded(root, folder)) continue;
            for (const std::string name : {"node_modules", "cache", "b", "c.tmp", "cafe\u0301", "plain"}) {
                const bool whole = rules.is_excluded(root, folder + "/" + name);
                EXPECT_EQ(rules.excludes_child(path_components(root).size(), path_components(folder), name), whole)
                    << root << " " << folder << " " << name;
                excluded += whole ? 1 : 0;
            }
        }
    }
    EXPECT_GT(excluded, 10);
}

TEST(ExcludeRules, ParentsLeaveTheItemsOwnNameOut) {
    const ExcludeRules rules = ExcludeRules::compile(Paths{"*.tmp"});
    EXPECT_FALSE(rules.excludes_parents("/r", "/r/a/b.tmp"));
    EXPECT_TRUE(rules.excludes_parents("/r", "/r/a.tmp/b"));
    EXPECT_FALSE(rules.excludes_parents("/r", "/r/a.tmp"));
}

TEST(ExcludeRules, CompileSortsEntriesIntoPatternsAndFolders) {
    EXPECT_TRUE(ExcludeRules::compile(Paths{"//", "\\", "/x", "C:", "\\\\srv\\s", ""}).empty());
    EXPECT_FALSE(ExcludeRules::compile(Paths{"C"}).empty());
    EXPECT_TRUE(match_component_windows(ExcludeRules::compile(Paths{"a/b", "a\\b"}), Paths{"x", "a", "b"}));

    const SearchExclusions split = SearchExclusions::compile(Paths{"/x", "C:", "\\\\srv", "", "C", "tmp"});
    EXPECT_EQ(split.folders, (Paths{"/x", "C:", "\\\\srv"}));
    EXPECT_TRUE(split.rules.is_excluded("/r", "/r/C"));
    EXPECT_TRUE(IndexExclusions::is_excluded(split.rules, "/r", "/r/a/tmp"));
    EXPECT_FALSE(IndexExclusions::is_excluded(split.rules, "/r", "/r/a/x"));
}

class ExclusionFilterTest : public vorna::testing::TempFolderTest {
protected:
    std::string at(std::string_view relative) const { return base + "/" + std::string(relative); }
    static PathCheck none() {
        return [](std::string_view) { return false; };
    }
    static PathCheck exactly(std::string folder) {
        return [folder](std::string_view path) { return path == folder; };
    }
    static PathCheck under(std::string folder) {
        return [folder](std::string_view path) { return path == folder || path.starts_with(folder + "/"); };
    }

    std::string base = fs::canonical(temp.path()).string();
};

TEST_F(ExclusionFilterTest, NestedFoldersApplyUnderBothWritingsOfALinkedRoot) {
    temp.make_folder("data/r/sub");
    fs::create_directory_symlink(at("data/r"), at("r"));
    struct Case {
        std::string nested, path;
        ExclusionVerdict verdict;
    };
    const Case cases[] = {
        {at("data/r/sub"), at("data/r/sub/x"), ExclusionVerdict::Skipped},
        {at("data/r/sub"), at("r/sub/x"), ExclusionVerdict::Skipped},
        {at("r/sub"), at("r/sub/x"), ExclusionVerdict::Skipped},
        {at("r/sub"), at("data/r/sub/x"), ExclusionVerdict::Included},
        {at("r/sub"), at("r/other"), ExclusionVerdict::Included},
        {at("r"), at("r/x"), ExclusionVerdict::Included}, // the root is not nested in itself
    };
    for (const Case& c : cases) {
        ExclusionFilter filter(at("r"), {c.nested}, {}, none(), none());
        EXPECT_EQ(filter.verdict(c.path), c.verdict) << c.nested << " " << c.path;
    }
}

TEST_F(ExclusionFilterTest, ChecksJudgeThePathAndItsRealWriting) {
    temp.make_folder("data/r/cache");
    fs::create_directory_symlink(at("data/r"), at("r"));
    ExclusionFilter excluding(at("r"), {}, {}, under(at("data/r/cache")), none());
    EXPECT_EQ(excluding.verdict(at("r/cache/x")), ExclusionVerdict::Excluded);
    EXPECT_EQ(excluding.is_excluded(at("r/other")), 0);

    ExclusionFilter blocking(at("r"), {}, {}, none(), under(at("data/r/cache")));
    EXPECT_EQ(blocking.verdict(at("r/cache/x")), ExclusionVerdict::Blocked);
    EXPECT_EQ(blocking.is_excluded(at("data/r/cache")), 3);
}

TEST_F(ExclusionFilterTest, TheRootsOwnPlaceDecidesEveryVerdict) {
    temp.make_folder("mnt/Share/r");
    temp.make_folder("hidden/r");
    temp.make_folder("plain");
    struct Case {
        std::string root;
        Paths mounts;
        PathCheck excluded, blocked;
        ExclusionVerdict verdict;
    };
    const Case cases[] = {
        {at("mnt/share/r"), {at("mnt/Share")}, none(), none(), ExclusionVerdict::Skipped},
        {at("hidden/r"), {}, exactly(at("hidden")), none(), ExclusionVerdict::Excluded},
        {at("hidden/r"), {}, none(), exactly(at("hidden")), ExclusionVerdict::Blocked},
        {at("plain"), {at("mnt/Share")}, none(), none(), ExclusionVerdict::Included},
        {at("missing"), {}, none(), none(), ExclusionVerdict::Included},
    };
    for (const Case& c : cases) {
        ExclusionFilter filter(c.root, {}, c.mounts, c.excluded, c.blocked);
        EXPECT_EQ(filter.verdict(c.root + "/child"), c.verdict) << c.root;
        EXPECT_EQ(filter.verdict(c.root + "/child"), c.verdict) << c.root;
    }
}

TEST_F(ExclusionFilterTest, TheRootIsResolvedOnce) {
    temp.make_folder("r");
    int asked = 0;
    ExclusionFilter filter(at("r"), {}, {}, none(), [&](std::string_view) {
        ++asked;
        return false;
    });
    (void)filter.verdict(at("r/a"));
    const int after_first = asked;
    (void)filter.verdict(at("r/b"));
    EXPECT_EQ(asked, after_first + 1); // only the path itself the second time
}

} // namespace
} // namespace vorna::core
