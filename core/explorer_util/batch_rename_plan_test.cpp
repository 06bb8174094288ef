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

TEST(BatchRenameRules, ReachTheEngineAsTheSheetMeantThem) {
    const std::vector<std::string> names{"IMG_1.jpg", "IMG_2.jpg", "notes.txt"};
    struct Case {
        std::string find, replacement, added;
        bool numbering;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"IMG_", "photo-", "", false, {"photo-1.jpg", "photo-2.jpg", "notes.txt"}},
        {"", "", "", true, {"1 IMG_1.jpg", "2 IMG_2.jpg", "3 notes.txt"}},
        {"", "", "new-", false, {"new-IMG_1.jpg", "new-IMG_2.jpg", "new-notes.txt"}},
        {"img", "x", "", false, names}, // the find text matches exactly
        {"IMG_", "p", "new-", true, {"new-1 p1.jpg", "new-2 p2.jpg", "new-3 notes.txt"}},
    };
    for (const Case& c : cases) {
        const auto rules = batch_rename_rules(c.find, c.replacement, c.added, c.numbering);
        EXPECT_EQ(apply_rename_ops(names, rename_ops_from_rules(rules)), c.expected) << c.find << c.added;
        // The same as the engine's own reading of the sheet's fields.
        EXPECT_EQ(apply_rename_ops(names, rename_ops_from_rules(rules)),
                  apply_rename_ops(names, build_rename_ops(c.find, c.replacement, c.added, c.numbering)));
    }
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
