// Rescans of changed paths over real trees: vanished paths, files replaced by
// folders, folders replaced by links, mounts, re-reads and cancellation.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/indexer/rescan.h"
#include "testing/indexer_tree.h"

namespace vorna::content {
namespace {

namespace fs = std::filesystem;

class Rescan : public testing::IndexerTreeTest {
protected:
    IndexResult<ScanReport> rescan(std::vector<std::string> relative) {
        std::vector<std::string> paths;
        for (const std::string& path : relative) paths.push_back(root + "/" + path);
        events.clear();
        return rescan_paths(context, root, paths, options, cancel,
                            [this](const ScanProgress& event) { events.push_back(event); });
    }
    void index_tree() {
        write("a.txt", "alpha");
        write("gone/b.txt", "beta");
        write("gone/deeper/c.txt", "gamma");
        write("sub/d.txt", "delta");
        write("mnt/e.txt", "epsilon");
        auto report = scan();
        ASSERT_TRUE(report);
        ASSERT_EQ(stored().size(), 5u);
    }
};

TEST_F(Rescan, VanishedPathLeavesWithEverythingBelowIt) {
    index_tree();
    fs::remove_all(fs::path(root) / "gone");
    auto report = rescan({"gone", "gone/b.txt"});
    ASSERT_TRUE(report) << report.error().display_text();
    EXPECT_EQ(report->removed, 2u);
    EXPECT_FALSE(stored().contains("gone/deeper/c.txt"));
    EXPECT_EQ(stored().size(), 3u);
}

TEST_F(Rescan, FileReplacedByAFolderLosesItsRowAndTheFolderIsScanned) {
    index_tree();
    fs::remove(fs::path(root) / "a.txt");
    write("a.txt/inside.txt", "now a folder");
    auto report = rescan({"a.txt"});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->removed, 1u);
    EXPECT_EQ(report->added, 1u);
    EXPECT_FALSE(stored().contains("a.txt"));
    EXPECT_EQ(text_of("a.txt/inside.txt"), "now a folder");
    ASSERT_FALSE(events.empty());  // the folder scan's progress reached the sink
    EXPECT_TRUE(std::holds_alternative<ScanProgress::Done>(events.back().event));
}

TEST_F(Rescan, PathInsideAFolderReplacedByALinkIsRemoved) {
    index_tree();
    const fs::path elsewhere = temp.make_folder("elsewhere");
    temp.write_file("elsewhere/d.txt", "outside the root");
    fs::remove_all(fs::path(root) / "sub");
    fs::create_directory_symlink(elsewhere, fs::path(root) / "sub");
    auto report = rescan({"sub/d.txt"});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->removed, 1u);
    EXPECT_FALSE(stored().contains("sub/d.txt"));
}

TEST_F(Rescan, PathsBelowANestedMountOrOutsideTheRootAreIgnored) {
    index_tree();
    mounts = {root + "/mnt"};
    fs::remove(fs::path(root) / "mnt" / "e.txt");
    std::vector<std::string> paths{root + "/mnt/e.txt", root + "2/x.txt", "/elsewhere/y.txt"};
    auto report = rescan_paths(context, root, paths, options, cancel, {});
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, ScanReport{});
    EXPECT_EQ(stored().size(), 5u);
}

TEST_F(Rescan, ChangedFilesAreStoredOneTransactionEach) {
    index_tree();
    write("a.txt", "alpha, edited");
    write("new.txt", "fresh");
    reads = 0;
    auto report = rescan({"a.txt", "new.txt", "sub/d.txt"});
    ASSERT_TRUE(report);
    EXPECT_EQ((std::array{report->added, report->updated, report->unchanged}),
              (std::array<std::uint64_t, 3>{1, 1, 1}));
    EXPECT_EQ(reads.load(), 2);
    EXPECT_EQ(text_of("a.txt"), "alpha, edited");

    // A refused store of the second file leaves the first one stored.
    write("a.txt", "alpha, third");
    write("new.txt", "fresh, second");
    on_read = [this](int count) { if (count == 2) context.stopped->store(true); };
    reads = 0;
    auto refused = rescan({"a.txt", "new.txt"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(text_of("a.txt"), "alpha, third");
    EXPECT_EQ(text_of("new.txt"), "fresh");
}

TEST_F(Rescan, RereadWithThreeFailedTriesCountsAsUnchanged) {
    index_tree();
    const std::string a = root + "/a.txt";
    index->with_connection([&](Connection& db) {
        ASSERT_TRUE(execute(db, "INSERT INTO repage(id, tries) SELECT id, 3 FROM file WHERE path = ?1", {SqlValue(a)}));
    });
    reads = 0;
    auto report = rescan({"a.txt"});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->unchanged, 1u);
    EXPECT_EQ(reads.load(), 0);
}

TEST_F(Rescan, CancelAfterTheFourthPathStopsBeforeTheFifth) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        write(names.back(), "text " + std::to_string(i));
    }
    on_read = [this](int count) { if (count == 4) cancel = true; };
    auto report = rescan(names);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->cancelled);
    EXPECT_EQ(report->added, 4u);
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(Rescan, ExcludedRootIsLeftAlone) {
    index_tree();
    context.exclusions = {root};
    fs::remove(fs::path(root) / "a.txt");
    auto report = rescan({"a.txt"});
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, ScanReport{});
    EXPECT_TRUE(stored().contains("a.txt"));
}

} // namespace
} // namespace vorna::content
