#include "platform/probes/path_inside.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

TEST(PathInsideRoot, LinksAreResolvedAndMissingTailsCountByTheirAncestor) {
    vorna::testing::TempFolder temp;
    const std::string root = temp.make_folder("root").string();
    temp.make_folder("root-beside");
    temp.make_folder("outside");
    fs::create_directory_symlink(temp / "outside", temp / "root/escape");
    fs::create_directory_symlink(temp / "root", temp / "root-link");
    fs::create_symlink(temp / "root/gone", temp / "root/dangling");
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {root, true},
        {root + "/", true},
        {root + "/not/yet/there", true},
        {root + "/./a//b", true},
        {(temp / "root-link/new").string(), true},
        {root + "/x/../y", false},
        {root + "/../root/y", false},
        {"root/y", false},
        {"", false},
        {root + "/escape/file", false},
        {root + "/dangling", false},
        {(temp / "root-beside/file").string(), false},
        {"/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_inside_root(c.path, root), c.inside) << c.path;
    EXPECT_FALSE(path_inside_root(root + "/a", (temp / "missing").string()));
}

} // namespace
} // namespace vorna::platform
