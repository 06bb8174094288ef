#include "core/scope/real_scope.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

class RealScopeTest : public vorna::testing::TempFolderTest {
protected:
    std::string at(std::string_view relative) const { return root + "/" + std::string(relative); }

    // A scope over no mounts whose listings are counted.
    RealScope counting_scope() {
        return RealScope(
            {}, [](std::string_view) { return true; },
            [this](std::string_view folder) {
                ++listings;
                return read_dir_names(folder);
            });
    }

    std::string root = std::filesystem::canonical(temp.path()).string();
    int listings = 0;
};

TEST_F(RealScopeTest, LetterCaseCountsAsOneEntryUnlessTheFolderListsBoth) {
    temp.make_folder("one/Docs");
    temp.make_folder("both/Docs");
    temp.make_folder("both/docs");
    struct Case {
        std::string path, root;
        bool within;
    };
    const Case cases[] = {
        {at("one/docs/a"), at("one/Docs"), true},
        {at("both/docs/a"), at("both/Docs"), false},
        {at("both/Docs/a"), at("both/Docs"), true},
        {at("unreadable/docs/a"), at("unreadable/Docs"), true},
        {at("one/docsx/a"), at("one/Docs"), false},
    };
    for (const Case& c : cases) {
        RealScope scope = RealScope::standard({});
        EXPECT_EQ(path_within_root(c.path, c.root, scope), c.within) << c.path << " under " << c.root;
    }
}

TEST_F(RealScopeTest, ExactContainmentNeedsNoListing) {
    const DistinctNames always = [](std::string_view, std::string_view, std::string_view) { return true; };
    struct Case {
        std::string path, root;
        bool within;
    };
    const Case cases[] = {
        {"/any/path", "/", true}, {"/a/b", "/a/b", true}, {"/a/b/", "/a/b", true},
        {"/a/b", "/a/b/", true},  {"/a/bc", "/a/b", false}, {"/A/b", "/a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(path_within_root(c.path, c.root, always), c.within) << c.path;
}

TEST_F(RealScopeTest, WithinRootBySettlesCaseOnTheLeadingPart) {
    std::vector<std::pair<std::string, std::string>> asked;
    const SameEntry same = [&](std::string_view prefix, std::string_view r) {
        asked.emplace_back(prefix, r);
        return true;
    };
    EXPECT_TRUE(path_within_root_by("/X/Docs/a/b", "/x/docs", same));
    EXPECT_TRUE(path_within_root_by("/X/Docs/\u00C9T\u00C9/\u03A3", "/x/docs", same));
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"/X/Docs", "/x/docs"}, {"/X/Docs", "/x/docs"}}));
    asked.clear();
    // Folding reaches past ASCII in the pieces the root has.
    EXPECT_TRUE(path_within_root_by("/\u00C9t\u00E9/a", "/\u00E9T\u00C9", same));
    EXPECT_TRUE(path_within_root_by("/Stra\u00DFe/a", "/strasse", same));
    EXPECT_FALSE(path_within_root_by("/x/doc/\u00DF", "/x/docss", same));
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"/\u00C9t\u00E9", "/\u00E9T\u00C9"},
                                                                       {"/Stra\u00DFe", "/strasse"}}));
    asked.clear();
    EXPECT_FALSE(path_within_root_by("/x", "/x/docs", same)); // shorter ASCII: no question asked
    EXPECT_FALSE(path_within_root_by("/y/docs", "/x/docs", same));
    EXPECT_TRUE(asked.empty());
}

TEST_F(RealScopeTest, ListingCacheKeysOnTheWrittenTextAndRelistsAChangedFolder) {
    temp.make_folder("x/Docs");
    std::filesystem::create_directory_symlink(temp / "x", temp / "X");
    RealScope scope = counting_scope();
    EXPECT_TRUE(scope.folder_lists_name(at("x"), "Docs"));
    EXPECT_FALSE(scope.lists_both_names(at("x"), "Docs", "docs"));
    EXPECT_EQ(listings, 1);

    // The same folder written another way is a second entry.
    EXPECT_TRUE(scope.folder_lists_name(at("X"), "Docs"));
    EXPECT_TRUE(scope.folder_lists_name(at("X"), "Docs"));
    EXPECT_EQ(listings, 2);

    temp.make_folder("x/docs");
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 678}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("x").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(scope.lists_both_names(at("x"), "Docs", "docs"));
    EXPECT_EQ(listings, 3);

    // A folder that cannot be examined is listed at every question.
    EXPECT_FALSE(scope.folder_lists_name(at("missing"), "a"));
    EXPECT_FALSE(scope.folder_lists_name(at("missing"), "a"));
    EXPECT_EQ(listings, 5);
}

TEST_F(RealScopeTest, ReadDirNamesIsAbsentForAnUnreadableFolder) {
    temp.write_file("f", "");
    EXPECT_EQ(read_dir_names(at("missing")), std::nullopt);
    EXPECT_EQ(read_dir_names(at("f")), std::nullopt);
    EXPECT_EQ(read_dir_names(root), (NameSet{"f"}));
}

TEST_F(RealScopeTest, AListerThatReachesBackIntoItsScopeAborts) {
    temp.make_folder("x");
    const std::string folder = at("x");
    EXPECT_DEATH(
        {
            RealScope* self = nullptr;
            RealScope scope(
                {}, [](std::string_view) { return true; },
                [&](std::string_view f) {
                    (void)self->folder_lists_name(f, "again");
                    return read_dir_names(f);
                });
            self = &scope;
            (void)scope.folder_lists_name(folder, "a");
        },
        "");
}

} // namespace
} // namespace vorna::core
