// The walk and watch callbacks over real folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/indexer/walker_callbacks.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

namespace fs = std::filesystem;

TEST(FoldedNames, ComposedAndLowerCased) {
    EXPECT_EQ(folded_name_text("Report.PDF"), "report.pdf");
    EXPECT_EQ(folded_name_text("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"), "\xED\x95\x9C");  // jamo to 한
    EXPECT_EQ(folded_name_text("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");                 // ΟΣ to ος
    EXPECT_EQ(folded_name_text("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(WalkChildren, ExcludedRootsComeBeforeTheCallersTest) {
    const std::vector<std::string> roots{"/data/private"};
    const auto accept_all = [](std::string_view) { return true; };
    EXPECT_FALSE(accept_walk_child(roots, accept_all, "/Data/Private/x"));  // compared in folded form
    EXPECT_TRUE(accept_walk_child(roots, accept_all, "/data/privateer"));
    EXPECT_FALSE(accept_walk_child(roots, [](std::string_view) { return false; }, "/data/open"));
    EXPECT_FALSE(excluded_roots_contain({}, "/anything"));
}

class WatchFolders : public testing::TempFolderTest {};

TEST_F(WatchFolders, SubfoldersInByteOrderWithoutLinksOrExcluded) {
    for (const char* name : {"b", "a", "B", "cache"}) temp.make_folder(std::string("w/") + name);
    temp.write_file("w/file", "");
    fs::create_directory_symlink(temp / "w" / "a", temp / "w" / "link");
    const std::string w = (temp / "w").string();
    const auto rules = core::ExcludeRules::compile(std::vector<std::string>{"cache"});
    EXPECT_EQ(list_watch_subfolders(rules, w, w), (std::vector<std::string>{w + "/B", w + "/a", w + "/b"}));
    EXPECT_TRUE(list_watch_subfolders(rules, w, w + "/missing").empty());
}

TEST_F(WatchFolders, StepWatchesOnceAndKeepsOnlyTheRootsFailure) {
    std::vector<std::string> watch_calls;
    std::set<std::string> failing;
    WatchFolderStep step{.mounts = {"/r/mnt"},
                         .watched = {},
                         .watch = [&](std::string_view folder) -> std::expected<void, std::string> {
                             watch_calls.emplace_back(folder);
                             if (failing.contains(std::string(folder))) return std::unexpected("no watch");
                             return {};
                         },
                         .root = "/r",
                         .root_error = std::nullopt,
                         .subfolders = [](std::string_view folder) {
                             return std::vector<std::string>{std::string(folder) + "/child"};
                         }};
    EXPECT_EQ(step("/r/a"), std::vector<std::string>{"/r/a/child"});
    EXPECT_EQ(step("/r/a"), std::vector<std::string>{"/r/a/child"});  // no second watch
    EXPECT_EQ(watch_calls.size(), 1u);
    EXPECT_TRUE(step("/r/mnt/x").empty());

    failing = {"/r/b", "/r"};
    EXPECT_TRUE(step("/r/b").empty());
    EXPECT_EQ(step.root_error, std::nullopt);
    EXPECT_TRUE(step("/r").empty());
    EXPECT_EQ(step.root_error, "no watch");
}

} // namespace
} // namespace vorna::content
