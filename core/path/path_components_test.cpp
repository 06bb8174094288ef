#include "core/path/path_components.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

std::string walked(std::string_view path) {
    std::string out;
    std::size_t position = 0;
    while (auto part = next_owned_component(path, position))
        out += std::to_string(static_cast<int>(part->first)) + ":" + part->second + " ";
    return out;
}

TEST(PathComponents, RootNamesAndParentsWithoutCurrentFolders) {
    EXPECT_EQ(walked("/x/./y/../z"), "1:/ 4:x 4:y 2:.. 4:z ");
    EXPECT_EQ(walked("./a//b/"), "4:a 4:b ");
    EXPECT_EQ(walked("/"), "1:/ ");
    EXPECT_EQ(walked(".."), "2:.. ");
    EXPECT_EQ(walked(""), "");
}

} // namespace
} // namespace vorna::core
