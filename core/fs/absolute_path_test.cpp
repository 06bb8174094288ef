#include "core/fs/absolute_path.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(AbsolutePathText, JoinsTheCurrentFolderAndCleansWithoutResolving) {
    char* current = ::getcwd(nullptr, 0);
    ASSERT_NE(current, nullptr);
    const std::string cwd = current;
    ::free(current);
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"/", "/"},
        {"//a//./b/", "/a/b"},
        {"/a/../b", "/a/../b"},
        {"/./.", "/"},
        {"x/./y", (cwd == "/" ? "" : cwd) + "/x/y"},
        {".", cwd},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(absolute_path_text(path), expected) << path;
}

} // namespace
} // namespace vorna::core
