// Listings that stay out of root folders, folder after folder as a walk asks.
#include "core/fs/outside_roots.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "testing/real_core_os.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

// Counts the steps of resolutions from "/".
class CountingCoreOs final : public vorna::testing::RealCoreOs {
public:
    mutable int child_steps = 0;
    FsResult<ChildOrLink> open_child_checked(int dir, const std::string& name) const override {
        ++child_steps;
        return RealCoreOs::open_child_checked(dir, name);
    }
};

class OutsideRootsListerTest : public vorna::testing::TempFolderTest {
protected:
    std::string at(std::string_view relative) const { return (temp / relative).string(); }
    static std::optional<std::vector<std::string>> names_of(const FsResult<std::optional<std::vector<FsEntry>>>& listed) {
        EXPECT_TRUE(listed.has_value()) << listed.error().display_text();
        if (!listed || !*listed) return std::nullopt;
        std::vector<std::string> names;
        for (const FsEntry& entry : **listed) names.push_back(entry.name);
        std::ranges::sort(names);
        return names;
    }
    CountingCoreOs os;
};

// Between two listings the tree may change under the walk: every answer is
// the one a single listing from "/" gives at that moment, so a folder swapped
// for a link is judged where the link leads, and a listed folder moved into a
// root is not listed below its old place.
TEST_F(OutsideRootsListerTest, AnswersEachFolderAsAListingFromTheRootWould) {
    temp.write_file("root/secret/s", "");
    temp.write_file("tree/a/one", "");
    temp.write_file("tree/b/two", "");
    temp.write_file("tree/c/three", "");
    temp.write_file("tree/d/deep/four", "");
    temp.write_file("elsewhere/e/five", "");
    const std::vector<std::string> roots{at("root")};
    using Names = std::optional<std::vector<std::string>>;
    struct Step {
        std::string name;
        std::function<void()> change;
        std::string folder;
        Names expected; // none: not listed
    };
    const auto relink = [&](std::string_view folder, const fs::path& target) {
        fs::remove_all(temp / folder);
        fs::create_directory_symlink(target, temp / folder);
    };
    const std::vector<Step> steps = {
        {"the start folder", {}, "tree", Names({"a", "b", "c", "d"})},
        {"a child", {}, "tree/a", Names({"one"})},
        {"a child swapped for a link into the root", [&] { relink("tree/b", temp / "root/secret"); }, "tree/b",
         std::nullopt},
        {"a child swapped for a link to the root", [&] { relink("tree/c", temp / "root"); }, "tree/c", std::nullopt},
        {"a listed child swapped for a link outside the roots", [&] { relink("tree/a", temp / "elsewhere/e"); },
         "tree/a", Names({"five"})},
        {"a child", {}, "tree/d", Names({"deep"})},
        {"a listed folder moved into the root, a link in its place",
         [&] {
             fs::rename(temp / "tree/d", temp / "root/d");
             fs::create_directory_symlink(temp / "root/d", temp / "tree/d");
         },
         "tree/d/deep", std::nullopt},
    };
    OutsideRootsLister lister(os, roots);
    for (const Step& step : steps) {
        if (step.change) step.change();
        const Names reference = names_of(list_folder_outside_roots(os, roots, at(step.folder), {}));
        EXPECT_EQ(reference, step.expected) << step.name;
        EXPECT_EQ(names_of(lister.list(at(step.folder), {})), step.expected) << step.name;
    }
}

TEST_F(OutsideRootsListerTest, OpensAChildOfAListedFolderWithoutResolvingFromTheRoot) {
    temp.write_file("root/x", "");
    temp.write_file("tree/a/one", "");
    temp.write_file("tree/a/left-out", "");
    OutsideRootsLister lister(os, {at("root")});
    ASSERT_TRUE(names_of(lister.list(at("tree"), {})));
    os.child_steps = 0;
    EXPECT_EQ(names_of(lister.list(at("tree/a"), {"left-out"})), std::vector<std::string>{"one"});
    EXPECT_EQ(os.child_steps, 0);
    // A folder whose parent was not listed here is resolved from "/".
    EXPECT_EQ(names_of(lister.list(at("root"), {})), std::nullopt);
    EXPECT_GT(os.child_steps, 0);
}

} // namespace
} // namespace vorna::core
