#include "test_support/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vorna::testing {
namespace {

TEST(TempFolder, RemovedWithContentButNeverThroughLinks) {
    TempFolder outside;
    auto keep = outside.write_file("keep/precious.txt", "data");
    std::filesystem::path inside_path;
    {
        TempFolder folder;
        inside_path = folder.path();
        folder.write_file("a/b/c.txt", "x");
        folder.make_folder("locked");
        chmod((folder / "locked").c_str(), 0500);
        std::filesystem::create_directory_symlink(outside / "keep", folder / "link");
        EXPECT_EQ(read_file(folder / "a/b/c.txt"), "x");
    }
    EXPECT_FALSE(std::filesystem::exists(inside_path));
    EXPECT_EQ(read_file(keep), "data");
}

} // namespace
} // namespace vorna::testing
