// Merging reports and the report of a folder that was not walked; the
// markers that keep a folder out of the index.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/indexer/exclusion_markers.h"
#include "content/indexer/scan_report.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

TEST(ScanReports, MergeAddsCountersAppendsMessagesAndKeepsFlags) {
    ScanReport into{.messages = {"a"}, .added = 10, .updated = 20, .removed = 30, .unchanged = 40,
                    .without_text = 50, .skipped = 60, .cancelled = false, .whole_root = true};
    const ScanReport other{.messages = {"b", "c"}, .added = 1, .updated = 2, .removed = 3, .unchanged = 4,
                           .without_text = 5, .skipped = 6, .cancelled = true, .whole_root = false};
    into.merge(other);
    EXPECT_EQ(into, (ScanReport{.messages = {"a", "b", "c"}, .added = 11, .updated = 22, .removed = 33,
                                .unchanged = 44, .without_text = 55, .skipped = 66, .cancelled = true,
                                .whole_root = true}));
}

TEST(ScanReports, SkippedReportKnowsWhetherItWasTheRoot) {
    EXPECT_EQ(ScanReport::new_skipped("/data/docs", "/data/docs", 3),
              (ScanReport{.removed = 3, .skipped = 1, .whole_root = true}));
    EXPECT_FALSE(ScanReport::new_skipped("/data/docs/sub", "/data/docs", 0).whole_root);
}

class Markers : public testing::TempFolderTest {};

TEST_F(Markers, NoIndexNamesAndTheNeverIndexEntry) {
    struct Case {
        const char* folder;
        const char* inside;  // an entry made inside, or none
        bool marked;
    };
    const Case cases[] = {
        {"Photos.noindex", nullptr, true},
        {".noindex", nullptr, true},
        {"noindex", nullptr, false},
        {"Photos.NOINDEX", nullptr, false},
        {"plain", ".metadata_never_index", true},
        {"other", "metadata_never_index", false},
    };
    for (const Case& c : cases) {
        const auto folder = temp.make_folder(c.folder);
        if (c.inside) temp.write_file(std::string(c.folder) + "/" + c.inside, "");
        EXPECT_EQ(has_no_index_marker(folder.string()), c.marked) << c.folder;
    }
    // Any entry type counts, a dangling link too.
    const auto linked = temp.make_folder("linked");
    std::filesystem::create_symlink("/nowhere", linked / ".metadata_never_index");
    EXPECT_TRUE(is_noindex_folder(linked.string()));
}

TEST(MissingErrors, OnlyNotFoundAndNotADirectory) {
    EXPECT_TRUE(is_missing_error(core::FsError::os(ENOENT)));
    EXPECT_TRUE(is_missing_error(core::FsError::os(ENOTDIR)));
    EXPECT_FALSE(is_missing_error(core::FsError::os(EACCES)));
    EXPECT_FALSE(is_missing_error(core::FsError::os(EIO)));
}

} // namespace
} // namespace vorna::content
