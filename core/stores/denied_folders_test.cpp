#include "core/stores/denied_folders.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

TEST(DistinctPathSet, KeepsTheOutermostFoldersSorted) {
    struct Case {
        Strings paths;
        Strings distinct;
    };
    const Case cases[] = {
        {{"/a/b", "/a", "/a/b/c", "/ab", "/a"}, {"/a", "/ab"}},
        {{}, {}},
        {{"/x/y", "/", "/z"}, {"/"}},
        {{"/a-b", "/a/b", "/a"}, {"/a", "/a-b"}},     // "-" sorts between "/a" and "/a/b"
        {{"/a/", "/a/b", "/a"}, {"/a"}},              // "/a/" lies inside "/a"
        {{"/a/", "/a/b"}, {"/a/"}},                   // a kept "/a/" holds "/a/b"
        {{"/x/a", "/x/a"}, {"/x/a"}},
        {{"/x/a", "/x/a/"}, {"/x/a"}},
        {{"docs/old", "docs", "/docs/old"}, {"/docs/old", "docs"}},
        {{"/\xc3\xa9/a", "/z", "/\xc3\xa9"}, {"/z", "/\xc3\xa9"}}, // bytes, not characters
    };
    for (const auto& c : cases) EXPECT_EQ(distinct_path_set(c.paths), c.distinct) << ::testing::PrintToString(c.paths);
}

TEST(DeniedFoldersByRoot, OneSortedRecordPerRoot) {
    DeniedFoldersByRoot denied;
    denied.set("/data", Strings{"/data/a"});
    denied.set("/home", Strings{"/home/x", "/home/y"});
    denied.set("/data/", Strings{"/data/b"}); // the same root
    denied.set("c:\\data", Strings{"c:\\data\\p"});
    denied.set("C:\\Data\\", Strings{}); // path keys: the same root again, now with nothing refused
    denied.set("/Data", Strings{"/Data/q"}); // bytes elsewhere: another root
    EXPECT_EQ(denied.roots(), (Strings{"/Data", "/data/", "/home", "C:\\Data\\"}));
    EXPECT_EQ(denied.records()[1], (DeniedFolders{"/data/", {"/data/b"}}));
    EXPECT_EQ(denied.records()[3], (DeniedFolders{"C:\\Data\\", {}}));

    // "/" and "//" are one root; "" is the same once separators go.
    denied.set("//", Strings{"/a"});
    denied.set("/", Strings{"/b"});
    denied.set("", Strings{"/c"});
    EXPECT_EQ(denied.roots(), (Strings{"", "/Data", "/data/", "/home", "C:\\Data\\"}));
    EXPECT_EQ(denied.records()[0].folders, Strings{"/c"});
}

} // namespace
} // namespace vorna::core
