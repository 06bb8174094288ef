#include "core/path_ops/path_filters.h"

#include <gtest/gtest.h>

#include "core/fs/local_file_system.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

using Paths = std::vector<std::string>;

TEST(PathFilters, OutsideFolderReferencesAndBaseAsTables) {
    const Paths list{"/a/x", "/a/b/x", "/c/x", "/", "/a/", "/A/y"};
    EXPECT_EQ(paths_outside_folder(list, "/a"), (Paths{"/a/b/x", "/c/x", "/", "/a/", "/A/y"}))
        << "only the items directly in the folder are left out; keys compare exact case on this system";
    EXPECT_EQ(paths_outside_folder(list, "/a/"), (Paths{"/a/b/x", "/c/x", "/", "/a/", "/A/y"}))
        << "a trailing separator names the same folder";

    const struct {
        const char* what;
        Paths references, folders, kept;
    } references[] = {
        {"a reference that is a folder takes what is inside it", {"/r"}, {"/r"}, {"/r", "/r/q", "/r/q/deep"}},
        {"a reference that is not a folder takes only itself", {"/r"}, {"/s"}, {"/r"}},
        {"references by key, trailing separators included", {"/r/q/"}, {}, {"/r/q"}},
        {"no references, nothing", {}, {"/r"}, {}},
    };
    for (const auto& c : references) {
        EXPECT_EQ(paths_matching_references(Paths{"/r", "/r/q", "/rq", "/r/q/deep"}, c.references, c.folders), c.kept)
            << c.what;
    }

    const struct {
        const char* what;
        bool base_is_root;
        Paths roots, kept;
    } bases[] = {
        {"only the base itself", false, {"/M/Base/X"}, {"/m/base"}},
        {"a root base takes what lies within it", true, {}, {"/m/base", "/m/base/x"}},
        {"and a root spelt in other case below it", true, {"/M/Base/X"}, {"/m/base", "/m/base/x", "/M/Base/X"}},
    };
    for (const auto& c : bases) {
        EXPECT_EQ(paths_matching_base(Paths{"/m/base", "/m/base/x", "/M/Base/X", "/m/other"}, "/m/base", c.base_is_root,
                                      c.roots),
                  c.kept)
            << c.what;
    }
}

TEST(PathFilters, InsideIgnoringCaseNeedsTheOtherSpellingToBeTheSameFolderOnDisk) {
    vorna::testing::TempFolder temp;
    vorna::testing::RealCoreOs os;
    const DiskFileSystem disk{os};
    temp.make_folder("m/Photos");
    const std::string photos = (temp.path() / "m/Photos").string();
    const std::string other_spelling = (temp.path() / "m/photos").string();
    const Paths list{other_spelling + "/x", photos + "/x"};
    EXPECT_EQ(paths_inside_ignoring_case(list, Paths{photos}, disk), Paths{})
        << "the exact spelling does not count, and a missing other spelling makes the folder not count";
    temp.make_folder("m/photos");
    EXPECT_EQ(paths_inside_ignoring_case(list, Paths{photos}, disk), Paths{})
        << "a different folder under the other spelling (a case-sensitive volume) is not the same folder";
    std::filesystem::remove(temp.path() / "m/photos");
    std::filesystem::create_directory_symlink("Photos", temp.path() / "m/photos");
    EXPECT_EQ(paths_inside_ignoring_case(list, Paths{photos}, disk), Paths{})
        << "a link under the other spelling is not the folder itself";
}

} // namespace
} // namespace vorna::core
