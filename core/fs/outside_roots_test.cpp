// Listings that stay out of root folders, folder after folder as a walk asks.
#include "core/fs/outside_roots.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "core/fs/read_dir.h"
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

// Names first, a listing holds each entry's name and kind, and its details
// once read are those of a full listing.
TEST_F(OutsideRootsListerTest, ListsNamesFirstWhenNothingIsLeftOut) {
    temp.write_file("tree/file", "12345");
    temp.make_folder("tree/sub");
    fs::create_symlink("file", temp / "tree/link");
    OutsideRootsLister lister(os, {at("root")});
    auto full = list_folder_outside_roots(os, {at("root")}, at("tree"), {});
    auto names = lister.list(at("tree"), {}, true);
    ASSERT_TRUE(full && *full && names && *names);
    ASSERT_EQ((*names)->size(), (*full)->size());
    for (std::size_t i = 0; i < (*names)->size(); ++i) {
        FsEntry& entry = (**names)[i];
        const FsEntry& whole = (**full)[i];
        EXPECT_EQ(entry.name, whole.name);
        EXPECT_EQ(entry.kind, whole.kind) << entry.name;
        EXPECT_FALSE(entry.modified) << entry.name;
        ASSERT_TRUE(read_entry_details(at("tree/" + entry.name), entry));
        EXPECT_EQ(entry.size, whole.size) << entry.name;
        EXPECT_EQ(entry.modified, whole.modified) << entry.name;
    }
    // Names left out need the full listing, which compares them byte for byte.
    auto left = lister.list(at("tree"), {"sub"}, true);
    ASSERT_TRUE(left && *left);
    EXPECT_EQ((*left)->size(), 2u);
    EXPECT_TRUE((*left)->front().modified);
}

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

// A root that was missing when the walk began, or was made anew since, has
// no identity the lister knows: it is kept out by its path, spelled as given
// or as the kernel resolves it.
TEST_F(OutsideRootsListerTest, ARootMadeDuringTheWalkIsKeptOutByItsPathHoweverSpelled) {
    struct Case {
        std::string name;
        std::string root;
        bool exists_first; // else made after the first listing
    };
    const Case cases[] = {
        {"made, spelled with extra separators", "tree//late/", false},
        {"made anew, spelled through a link", "via//late/", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(temp / "tree");
        fs::remove(temp / "via");
        temp.write_file("tree/a/one", "");
        fs::create_directory_symlink(temp / "tree", temp / "via");
        if (c.exists_first) temp.write_file("tree/late/old", "");
        OutsideRootsLister lister(os, {at(c.root)});
        const std::vector<std::string> first =
            c.exists_first ? std::vector<std::string>{"a", "late"} : std::vector<std::string>{"a"};
        EXPECT_EQ(names_of(lister.list(at("tree"), {})), first) << c.name;
        fs::remove_all(temp / "tree/late");
        temp.write_file("tree/late/new", "");
        EXPECT_EQ(names_of(lister.list(at("tree/late"), {})), std::nullopt) << c.name;
        EXPECT_EQ(names_of(lister.list(at("tree/a"), {})), std::vector<std::string>{"one"}) << c.name;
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
    // Where it was opened is told only for such a listing.
    std::string in_place;
    ASSERT_TRUE(lister.list(at("tree/a"), {}, true, &in_place));
    EXPECT_EQ(in_place, std::filesystem::canonical(temp / "tree/a").string());
    ASSERT_TRUE(lister.list(at("tree"), {}, true, &in_place));
    EXPECT_EQ(in_place, "");
    // A folder whose parent was not listed here is resolved from "/".
    EXPECT_EQ(names_of(lister.list(at("root"), {})), std::nullopt);
    EXPECT_GT(os.child_steps, 0);
}

// Between listing a folder and its child, a kept-out folder renamed into the
// listed folder's place holds a child of the same name: that child lies in
// the kept-out folder and is not listed.
TEST_F(OutsideRootsListerTest, AKeptOutFolderRenamedIntoAListedFolderPlaceKeepsItsChildrenOut) {
    temp.write_file("tree/a/open", "");
    temp.write_file("kept/a/secret", "");
    OutsideRootsLister lister(os, {at("kept")});
    ASSERT_TRUE(names_of(lister.list(at("tree"), {})));
    std::filesystem::rename(temp / "tree", temp / "tree-away");
    std::filesystem::rename(temp / "kept", temp / "tree");
    EXPECT_EQ(names_of(lister.list(at("tree/a"), {})), std::nullopt);
}

} // namespace
} // namespace vorna::core
