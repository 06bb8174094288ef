// Reaching the folder of a relative path below an open folder, through the
// kernel's resolution and through the walk it falls back to: both stop at
// any link on the way, and neither follows the last component.
#include "core/fs/beneath_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/text/text_ids.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

std::optional<ino_t> inode_of_fd(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return st.st_ino;
}

class BeneathFolderTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        temp.make_folder("base/a/b");
        temp.write_file("base/a/file", "f");
        temp.make_folder("outside/b");
        fs::create_directory_symlink(temp / "outside", temp / "base/a/link");
        fs::create_directory_symlink(temp / "outside", temp / "base/top");
        fs::create_symlink(temp / "outside", temp / "base/a/b/last");
        base = base::UniqueFd(::open((temp / "base").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(base.valid());
    }
    ino_t inode(std::string_view relative) const {
        struct stat st{};
        EXPECT_EQ(::stat((temp / relative).c_str(), &st), 0) << relative;
        return st.st_ino;
    }

    vorna::testing::RealCoreOs os;
    base::UniqueFd base;
};

TEST_F(BeneathFolderTest, BothWaysReachTheParentAndStopAtLinks) {
    using Resolve = std::function<FsResult<BeneathParent>(const CoreOs&, int, std::string_view)>;
    const std::pair<const char*, Resolve> resolvers[] = {
        {"kernel", [](const CoreOs& os, int dir, std::string_view p) { return open_parent_beneath(os, dir, p); }},
        {"walk", [](const CoreOs& os, int dir, std::string_view p) { return walk_to_parent(os, dir, p); }},
    };
    struct Reached {
        const char* relative;
        const char* parent; // below temp
        const char* leaf;
    };
    const Reached reached[] = {
        {"a/b/new.bin", "base/a/b", "new.bin"},
        {"plain", "base", "plain"},
        {"a/b/last", "base/a/b", "last"}, // a link as the last component is the caller's to refuse
    };
    const char* refused[] = {"a/link/b/new.bin", "top/b/new.bin", "a/missing/new.bin", "a/file/new.bin"};
    for (const auto& [way, resolve] : resolvers) {
        for (const Reached& r : reached) {
            SCOPED_TRACE(std::string(way) + " " + r.relative);
            auto parent = resolve(os, base.get(), r.relative);
            ASSERT_TRUE(parent) << parent.error().display_text();
            EXPECT_EQ(inode_of_fd(parent->fd()), inode(r.parent));
            EXPECT_EQ(parent->leaf, r.leaf);
        }
        for (const char* relative : refused) {
            SCOPED_TRACE(std::string(way) + " " + relative);
            EXPECT_FALSE(resolve(os, base.get(), relative));
        }
        EXPECT_EQ(resolve(os, base.get(), std::string("a/b\0c/d", 7)).error().text_row, text::path_has_nul) << way;
    }
}

} // namespace
} // namespace vorna::core
