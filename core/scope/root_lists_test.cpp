#include "core/scope/root_lists.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Paths = std::vector<std::string>;

TEST(RootLists, NormalizeDropsEmptyAndRepeatedEntries) {
    EXPECT_EQ(normalize_root_list(Paths{"/a/", "/a", "//b//c/", ""}), (Paths{"/a", "/b/c"}));
    EXPECT_EQ(normalize_root_list(Paths{"c:/x/", "C:\\x"}), (Paths{"C:\\x"}));
}

TEST(RootLists, PushAndRemoveKeepOneSpellingOfEachPath) {
    Paths list{"c:\\data", "/home/u"};
    EXPECT_FALSE(push_unique_path(list, "C:\\Data"));
    EXPECT_FALSE(push_unique_path(list, "/home/u/"));
    EXPECT_FALSE(push_unique_path(list, ""));
    EXPECT_TRUE(push_unique_path(list, "/srv//"));
    EXPECT_EQ(list, (Paths{"c:\\data", "/home/u", "/srv"}));

    list.push_back("C:\\DATA");
    EXPECT_TRUE(remove_path(list, "C:\\Data\\"));
    EXPECT_FALSE(remove_path(list, "/nothing"));
    EXPECT_EQ(list, (Paths{"/home/u", "/srv"}));
}

TEST(RootLists, DedupAndMergeKeepFirstSpellings) {
    EXPECT_EQ(dedup_paths(Paths{"/a/", "/b", "/a", "C:\\X", "c:\\x\\", "/B"}), (Paths{"/a/", "/b", "C:\\X", "/B"}));
    EXPECT_EQ(merge_unique_paths(Paths{"/a", "/a"}, Paths{"/b", "/a", "/b"}), (Paths{"/a", "/a", "/b"}));
}

TEST(RootLists, SameRootSetIsMutualContainment) {
    EXPECT_TRUE(same_root_set(Paths{}, Paths{}));
    EXPECT_FALSE(same_root_set(Paths{}, Paths{"/a"}));
    EXPECT_TRUE(same_root_set(Paths{"/a", "/b", "/a"}, Paths{"/b", "/a"}));
    EXPECT_TRUE(same_root_set(Paths{"C:\\X"}, Paths{"c:\\x"}));
    EXPECT_FALSE(same_root_set(Paths{"/a"}, Paths{"/a", "/c"}));
}

TEST(RootLists, MergedFolderEdit) {
    EXPECT_EQ(merged_folder_edit(Paths{"/a", "/b"}, Paths{"/a"}, Paths{"/a", "/c"}), (Paths{"/a", "/b", "/c"}));
    EXPECT_EQ(merged_folder_edit(Paths{"/a"}, Paths{"/a"}, Paths{"/a"}), std::nullopt);
    EXPECT_EQ(merged_folder_edit(Paths{"/a", "/b"}, Paths{"/a", "/b"}, Paths{"/b"}), std::nullopt);
    EXPECT_EQ(merged_folder_edit(Paths{}, Paths{}, Paths{}), std::nullopt);
}

TEST(RootLists, MostSpecificRoot) {
    const Paths roots{"/home", "/home/u/docs", "/home/u"};
    EXPECT_EQ(most_specific_root_for("/home/u/docs/x", roots), "/home/u/docs");
    EXPECT_EQ(most_specific_root_for("/srv/x", roots), "/");
    // On a tie the later root wins.
    EXPECT_EQ(most_specific_root_for("/a/b", Paths{"/a/b/", "/a/b"}), "/a/b");
}

TEST(RootLists, DescendantsAndDirectChildren) {
    EXPECT_EQ(direct_child_names("/a", Paths{"/a/x", "/a/x/y", "/a", "/b/z", "/a/w/"}), (Paths{"x", "w"}));
    EXPECT_EQ(rebase_descendants("/a/", std::string_view("/real"), Paths{"/a/x", "/real/y", "/a", "/real", "/b"}),
              (Paths{"/a/x", "/a/y"}));
    EXPECT_EQ(rebase_descendants("/", std::nullopt, Paths{"/x", "/"}), (Paths{"/x"}));
}

TEST(RootLists, DescendantsUnderALinkedFolderAreFoundUnderBothWritings) {
    testing::TempFolder temp;
    temp.make_folder("real/sub");
    std::filesystem::create_directory_symlink(temp / "real", temp / "link");
    const std::string link = (temp / "link").string();
    const std::string real = std::filesystem::canonical(temp / "real").string();
    const Paths indexed{real + "/sub/f", link + "/g", "/elsewhere/h"};
    EXPECT_EQ(descendants_under(link, indexed), (Paths{link + "/sub/f", link + "/g", real + "/sub/f"}));
    EXPECT_EQ(descendants_under((temp / "missing").string(), indexed), Paths{});
    EXPECT_EQ(descendants_under(link, Paths{}), Paths{});
}

} // namespace
} // namespace vorna::core
