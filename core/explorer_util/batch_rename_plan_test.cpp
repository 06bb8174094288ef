#include "core/explorer_util/batch_rename_plan.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(BatchRenameRules, OnlyTheFilledInRulesInFixedOrder) {
    EXPECT_TRUE(batch_rename_rules("", "ignored", "", false).empty());

    const auto all = batch_rename_rules("IMG", "", "-x", true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], (BatchRenameRule{.kind = BatchRenameRule::Replace, .flag = true, .find = "IMG"}));
    EXPECT_EQ(
        all[1],
        (BatchRenameRule{
            .kind = BatchRenameRule::Number, .flag = false, .start = 1, .step = 1, .width = 0, .separator = " "}));
    EXPECT_EQ(all[2], (BatchRenameRule{.kind = BatchRenameRule::AddText, .text = "-x"}));

    const auto added_only = batch_rename_rules("", "", "new", false);
    ASSERT_EQ(added_only.size(), 1u);
    EXPECT_EQ(added_only[0].kind, BatchRenameRule::AddText);
}

TEST(RenameJobs, GroupZeroFirstInPlanOrder) {
    const std::vector<PlannedRename> plan{
        {"/d/b", "/d/tmp/b2", 1},
        {"/d/a", "/d/a2", 0},
        {"/d/c", "/d/c2", 0},
    };
    EXPECT_EQ(group_rename_jobs(plan, "/d"),
              (std::vector<RenameJob>{{true, {"/d/a", "/d/c"}, {"a2", "c2"}, "/d"}, {false, {"/d/b"}, {"b2"}, "/d"}}));

    // A group without renames gives no job.
    EXPECT_EQ(group_rename_jobs({{"/d/b", "/d/b2", 1}}, "/d"),
              (std::vector<RenameJob>{{false, {"/d/b"}, {"b2"}, "/d"}}));
    EXPECT_TRUE(group_rename_jobs({}, "/d").empty());
}

} // namespace
} // namespace vorna::core
