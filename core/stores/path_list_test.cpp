#include "core/stores/path_list.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(PathList, TrimPathSeparators) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\\\", "C:\\"}, {"C:", "C:"},     {"\\\\", "/"}, {"/a//", "/a"},
        {"/", "/"},         {"", ""},         {"C:/x/", "C:/x"}, {"a\\", "a\\"},
    };
    for (const auto& [path, trimmed] : cases) EXPECT_EQ(trim_path_separators(path), trimmed) << path;
}

TEST(PathList, WindowsPathsCompareWithoutCaseOthersByBytes) {
    EXPECT_TRUE(path_text_eq("C:\\Users", "c:\\users"));
    EXPECT_TRUE(path_text_eq("\\\\Server\\Share", "\\\\server\\share"));
    EXPECT_FALSE(path_text_eq("/Users", "/users"));
    EXPECT_TRUE(same_path_text("/a/", "/a"));
    EXPECT_FALSE(same_path_text("/a/b", "/a/b/c"));
}

TEST(PathList, PushAndRemoveKeepOneSpellingOfEachPath) {
    std::vector<std::string> list{"c:\\data", "/home/u"};
    EXPECT_FALSE(push_unique_path(list, "C:\\Data"));
    EXPECT_FALSE(push_unique_path(list, "/home/u/"));
    EXPECT_FALSE(push_unique_path(list, ""));
    EXPECT_TRUE(push_unique_path(list, "/srv//"));
    EXPECT_EQ(list, (std::vector<std::string>{"c:\\data", "/home/u", "/srv"}));

    list.push_back("C:\\DATA");
    EXPECT_TRUE(remove_path(list, "C:\\Data\\"));
    EXPECT_FALSE(remove_path(list, "/nothing"));
    EXPECT_EQ(list, (std::vector<std::string>{"/home/u", "/srv"}));
}

TEST(PathList, DedupKeepsTheFirstSpelling) {
    const std::vector<std::string> list{"/a/", "/b", "/a", "C:\\X", "c:\\x\\", "/B"};
    EXPECT_EQ(dedup_paths(list), (std::vector<std::string>{"/a/", "/b", "C:\\X", "/B"}));
}

} // namespace
} // namespace vorna::core
