// The compare-and-sync tool state: jobs, stale results, the planned count.
#include "core/compare/sync_tool.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::testing {
namespace {

class SyncToolTest : public TempFolderTest {
protected:
    SyncToolTest() : fs(os) {
        temp.write_file("L/a.txt", "a");
        temp.write_file("L/b.txt", "b");
        temp.write_file("R/b.txt", "other b");
        temp.make_folder("R2");
        tool.left = (temp / "L").string();
    }
    std::string right(std::string_view name = "R") const { return " " + (temp / name).string() + "\t"; }
    bool compare(std::string_view input) {
        auto job = tool.start_compare(input);
        return job && tool.accept_comparison(job->token, job->generation, core::run_compare_job(fs, *job));
    }

    RealCoreOs os;
    core::DiskFileSystem fs;
    core::SyncTool tool;
};

TEST_F(SyncToolTest, ComparesThenSyncsAndNeedsANewComparisonAfterwards) {
    EXPECT_FALSE(tool.start_compare("   "));
    EXPECT_EQ(tool.message, core::LocalizedMessage(332));
    EXPECT_FALSE(tool.busy);

    ASSERT_TRUE(compare(right()));
    EXPECT_EQ(tool.right, (temp / "R").string());
    EXPECT_EQ(tool.planned_count(), 1u); // a.txt; the conflict is skipped
    tool.add_conflicts_as_copies = true;
    EXPECT_EQ(tool.planned_count_for(right()), 2u);
    EXPECT_EQ(tool.planned_count_for(right("R2")), 0u);
    tool.direction = core::SyncDirection::BothWays;
    EXPECT_EQ(tool.planned_count(), 1u);

    auto job = tool.start_sync(right());
    ASSERT_TRUE(job);
    EXPECT_TRUE(tool.busy);
    EXPECT_FALSE(tool.start_compare(right())); // one job at a time
    const auto result = core::run_sync_job(fs, nullptr, *job);
    EXPECT_TRUE(tool.accept_result(job->token, job->generation, result));
    EXPECT_EQ(tool.message, core::LocalizedMessage(334).with_n(1));
    EXPECT_FALSE(tool.comparison);
    EXPECT_EQ(tool.planned_count(), 0u);
}

TEST_F(SyncToolTest, AnEditedRightPathOrAnOverTakenJobChangesNothing) {
    ASSERT_TRUE(compare(right()));
    EXPECT_FALSE(tool.start_sync(right("R2")));
    EXPECT_EQ(tool.message, core::LocalizedMessage(333));
    EXPECT_FALSE(tool.comparison);

    // A result of an older request (here the first comparison, arriving
    // again) is dropped once a newer one is under way, and the newer one kept.
    auto first = tool.start_compare(right());
    ASSERT_TRUE(first);
    const auto first_result = core::run_compare_job(fs, *first);
    EXPECT_TRUE(tool.accept_comparison(first->token, first->generation, first_result));
    auto second = tool.start_compare(right("R2"));
    ASSERT_TRUE(second);
    EXPECT_FALSE(tool.accept_comparison(first->token, first->generation, first_result));
    EXPECT_TRUE(tool.busy);
    EXPECT_FALSE(tool.accept_comparison(second->token + 1, second->generation, first_result)); // another sheet's
    EXPECT_TRUE(tool.accept_comparison(second->token, second->generation, core::run_compare_job(fs, *second)));
    ASSERT_TRUE(tool.comparison);
    EXPECT_EQ(tool.comparison->right, (temp / "R2").string());

    // A failed comparison shows its error.
    auto failing = tool.start_compare(tool.left);
    ASSERT_TRUE(failing);
    EXPECT_TRUE(tool.accept_comparison(failing->token, failing->generation, core::run_compare_job(fs, *failing)));
    EXPECT_EQ(tool.message, core::LocalizedMessage(326));
    EXPECT_FALSE(tool.comparison);
}

TEST(WorkFoldersExcludedText, WritesTheCountInPlainDigitsInTheLanguage) {
    const struct {
        core::UiLanguage language;
        std::uint64_t count;
        std::string_view text;
    } cases[] = {
        {core::UiLanguage::English, 0, "0 work folders excluded"},
        {core::UiLanguage::English, 1, "1 work folder excluded"},
        {core::UiLanguage::English, 12345, "12345 work folders excluded"},
        {core::UiLanguage::English, 18446744073709551615u, "18446744073709551615 work folders excluded"},
        {core::UiLanguage::German, 12345, "12345 Arbeitsordner ausgeschlossen"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::work_folders_excluded_text(c.language, c.count), c.text) << c.count;
}

} // namespace
} // namespace vorna::testing
