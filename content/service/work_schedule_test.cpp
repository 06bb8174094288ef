// The schedule's timing rules as tables: due times of root work, the
// settling of pending paths and their back-off, coalescing of floods, which
// work is taken first and how finishing it spaces out later handling.
#include <gtest/gtest.h>

#include <cmath>

#include "content/service/pending_paths.h"
#include "content/service/work_schedule.h"

namespace vorna::content {
namespace {

struct Mark {
    std::uint8_t kind;
    double at;
};

TEST(WorkSchedule, RootWorkIsDueAfterItsSettlingTime) {
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::optional<double> last_run;
        std::optional<double> due;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {"new root", {{0, 10.0}}, std::nullopt, 10.7, 0},
        {"marked again moves the first mark", {{0, 10.0}, {0, 10.5}}, std::nullopt, 11.2, 0},
        {"a watcher kind never replaces pending work", {{0, 10.0}, {6, 10.5}}, std::nullopt, 10.7, 0},
        {"a user kind replaces a watcher kind", {{6, 10.0}, {2, 10.5}}, std::nullopt, 11.2, 2},
        {"a failing rebuild waits for its last run", {{7, 101.0}}, 100.0, 700.0, 7},
        {"root work of other kinds does not wait", {{1, 101.0}}, 100.0, 101.7, 1},
    };
    for (const Case& c : cases) {
        WorkSchedule schedule;
        if (c.last_run) {
            schedule.mark("/r", 0, 0);
            schedule.settle("/r", 1, *c.last_run);
        }
        for (const Mark& m : c.marks) schedule.mark("/r", m.kind, m.at);
        ASSERT_TRUE(schedule.next_due()) << c.name;
        EXPECT_DOUBLE_EQ(*schedule.next_due(), *c.due) << c.name;
        EXPECT_EQ(schedule.entry("/r")->kind, c.kind) << c.name;
    }
}

TEST(WorkSchedule, SettlingKeepsWorkMarkedDuringTheRun) {
    WorkSchedule schedule;
    schedule.mark("/r", 0, 12.5);
    schedule.settle("/r", 12.0, 14.0);
    EXPECT_EQ(schedule.entry("/r")->kind, 0);
    schedule.settle("/r", 13.0, 15.0);
    EXPECT_EQ(schedule.entry("/r")->kind, no_root_work);
    EXPECT_EQ(schedule.entry("/r")->last_run, 15.0);
    EXPECT_FALSE(schedule.next_due());
    EXPECT_TRUE(schedule.all_settled());

    schedule.mark("/s", 0, 1);
    schedule.retain_roots({});
    EXPECT_TRUE(schedule.entries().empty());
}

TEST(PendingPaths, NotingKeepsTheEarliestTimeAndChangedWins) {
    WorkSchedule schedule;
    schedule.note_changes("/r", {"/r/a"}, {}, 10);
    schedule.note_changes("/r", {"/r/a"}, {}, 12);
    schedule.note_changes("/r", {}, {"/r/b"}, 10);
    schedule.note_changes("/r", {"/r/b"}, {}, 11);
    schedule.note_changes("/r", {"/r/c"}, {}, 10);
    schedule.note_changes("/r", {}, {"/r/c"}, 9);
    schedule.note_changes("/r", {"/r/d"}, {"/r/d"}, 10);
    const auto& pending = schedule.entry("/r")->pending;
    EXPECT_EQ(pending.at("/r/a"), (PendingPath{10, PathKind::Changed}));
    EXPECT_EQ(pending.at("/r/b"), (PendingPath{10, PathKind::Changed}));
    EXPECT_EQ(pending.at("/r/c"), (PendingPath{9, PathKind::Changed}));
    EXPECT_EQ(pending.at("/r/d"), (PendingPath{10, PathKind::Changed}));
    EXPECT_DOUBLE_EQ(*schedule.next_due(), 9.7);
}

TEST(PendingPaths, HandledPathsWaitOutTheirBackOff) {
    struct Case {
        int repeats;
        PathKind kind;
        double ready;
    };
    // Handled at 100, changed again at 101.
    const Case cases[] = {
        {0, PathKind::Changed, 130}, {1, PathKind::Changed, 160},  {5, PathKind::Changed, 1060},
        {6, PathKind::Changed, 1900}, {9, PathKind::Changed, 1900}, {0, PathKind::Rescan, 400},
    };
    for (const Case& c : cases) {
        ScheduleEntry entry;
        if (c.kind == PathKind::Changed) entry.handled_at["/r/a"] = 100;
        else entry.rescanned_at["/r/a"] = 100;
        if (c.repeats) entry.repeats["/r/a"] = c.repeats;
        entry.pending["/r/a"] = {101, c.kind};
        EXPECT_DOUBLE_EQ(*pending_due(entry), c.ready) << c.repeats;
    }
    EXPECT_FALSE(pending_due(ScheduleEntry{}));
}

TEST(PendingPaths, AncestorTest) {
    EXPECT_FALSE(has_ancestor_in("/a/b/c", {"/a/b/c"}));
    EXPECT_TRUE(has_ancestor_in("/a/b/c", {"/a"}));
    EXPECT_TRUE(has_ancestor_in("/a/b/c", {"/"}));
    EXPECT_FALSE(has_ancestor_in("/a/bc", {"/a/b"}));
}

std::vector<std::string> numbered(const std::string& folder, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(folder + "/f" + std::to_string(10000 + i));
    return out;
}

TEST(PendingPaths, FloodsCoalesceIntoTheirFolders) {
    {
        WorkSchedule schedule;
        schedule.note_changes("/r", numbered("/r/a", 4096), {}, 5);
        EXPECT_EQ(schedule.entry("/r")->pending.size(), 4096u);
    }
    {
        WorkSchedule schedule;
        schedule.note_changes("/r", {"/r/a/f10000"}, {}, 3);
        schedule.note_changes("/r", numbered("/r/a", 4097), {}, 5);
        const auto& pending = schedule.entry("/r")->pending;
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending.at("/r/a"), (PendingPath{3, PathKind::Changed}));
    }
    {
        // Direct children of the root fold into the root itself.
        WorkSchedule schedule;
        schedule.note_changes("/r", numbered("/r", 4097), {}, 5);
        const auto& pending = schedule.entry("/r")->pending;
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_TRUE(pending.contains("/r"));
        EXPECT_EQ(schedule.entry("/r")->kind, no_root_work);
    }
    {
        // Nothing deeper than the root: the root is rebuilt instead.
        WorkSchedule schedule;
        schedule.note_changes("/r/s", numbered("/r", 4097), {}, 5);
        EXPECT_TRUE(schedule.entry("/r/s")->pending.empty());
        EXPECT_EQ(schedule.entry("/r/s")->kind, too_many_changes);
        schedule.mark("/r/t", root_added, 1);
        schedule.note_changes("/r/t", numbered("/r", 4097), {}, 5);
        EXPECT_EQ(schedule.entry("/r/t")->kind, root_added);
    }
}

TEST(PendingPaths, WatcherReportsBecomePlans) {
    const PlanFilterInputs inputs{.exclusions = {"/r/skip", "/r/inner"}, .data_folder = "/data"};
    struct Case {
        const char* name;
        std::vector<std::string> changed, rescan;
        bool root_removed;
        ChangePlan plan;
    };
    const Case cases[] = {
        {"kept and dropped paths",
         {"/r/a.txt", "/r/skip/b.txt", "/r/.hidden/c", "/other/d", "/r/inner/e"},
         {"/r/sub"},
         false,
         {{"/r/a.txt"}, {"/r/sub"}, no_root_work}},
        {"a rescan of the root's parent", {}, {"/", "/r/sub"}, false, {{}, {"/r/sub"}, root_rescan}},
        {"a rescan of the root", {}, {"/r"}, false, {{}, {}, root_rescan}},
        {"root removed wins", {"/r"}, {"/r"}, true, {{"/r"}, {}, root_gone}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plan_folder_changes(c.changed, c.rescan, c.root_removed, "/r", inputs), c.plan) << c.name;
}

TEST(TakingWork, OldestDueWorkFirstTiesToTheFirstRoot) {
    WorkSchedule schedule;
    schedule.note_changes("/b", {"/b/x"}, {}, 5);
    schedule.note_changes("/a", {"/a/x"}, {}, 5);
    EXPECT_FALSE(schedule.take_due(5.6));
    auto first = schedule.take_due(6);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->root, "/a");
    EXPECT_EQ(schedule.take_due(6)->root, "/b");
    EXPECT_FALSE(schedule.take_due(6));
}

TEST(TakingWork, RebuildsWaitForTheirRetryWhileBatchesGoOn) {
    WorkSchedule schedule;
    schedule.mark("/r", root_added, 0);
    schedule.settle("/r", 1, 1000);
    schedule.mark("/r", root_rescan, 1200);
    schedule.note_changes("/r", {"/r/a"}, {}, 1200);
    auto batch = schedule.take_due(1300);
    ASSERT_TRUE(batch);
    EXPECT_TRUE(batch->is_batch());
    EXPECT_FALSE(schedule.take_due(1599));
    schedule.note_changes("/r", {"/r/b"}, {}, 1500);
    auto rebuild = schedule.take_due(1600);
    ASSERT_TRUE(rebuild);
    EXPECT_EQ(*rebuild, (WorkItem{.root = "/r", .kind = root_rescan}));
    // Taking a rebuild drops the pending paths it covers.
    EXPECT_TRUE(schedule.entry("/r")->pending.empty());
}

TEST(TakingWork, BatchesTakeTheOldest512AndAbsorbWhatLiesBelow) {
    WorkSchedule schedule;
    for (int i = 0; i < 600; ++i) schedule.note_changes("/r", {"/r/f" + std::to_string(1000 + i)}, {}, i);
    schedule.note_changes("/r", {}, {"/r/f1000"}, 0);
    schedule.note_changes("/r", {"/r/f1000/deep/x"}, {}, 10'000); // not ready yet, but below a taken folder
    auto item = schedule.take_due(20'000 - 1);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->paths.size(), 512u);
    EXPECT_TRUE(item->paths.contains("/r/f1000"));
    EXPECT_FALSE(item->paths.contains("/r/f1512"));
    EXPECT_TRUE(item->rescan.empty()); // noted as changed first
    EXPECT_EQ(item->absorbed, (std::set<std::string>{"/r/f1000/deep/x"}));
    EXPECT_EQ(schedule.entry("/r")->pending.size(), 88u);
}

TEST(TakingWork, FinishingSpacesOutPathsThatKeepChanging) {
    struct Case {
        double handled_before; // seconds before the finish
        int repeats_after;
    };
    const Case cases[] = {{45, 1}, {70, 0}, {20, 0}};
    for (const Case& c : cases) {
        WorkSchedule schedule;
        schedule.note_changes("/r", {"/r/a", "/r/quiet"}, {}, 0);
        schedule.finish(*schedule.take_due(1), 100 - c.handled_before);
        schedule.note_changes("/r", {"/r/a"}, {}, 100 - c.handled_before + 1);
        auto item = schedule.take_due(1e9);
        ASSERT_TRUE(item);
        schedule.finish(*item, 100);
        const ScheduleEntry& entry = *schedule.entry("/r");
        EXPECT_EQ(entry.handled_at.at("/r/a"), 100) << c.handled_before;
        const int repeats = entry.repeats.contains("/r/a") ? entry.repeats.at("/r/a") : 0;
        EXPECT_EQ(repeats, c.repeats_after) << c.handled_before;
        // The other path stays while younger than twice its back-off.
        EXPECT_EQ(entry.handled_at.contains("/r/quiet"), c.handled_before < 60) << c.handled_before;
    }
}

TEST(TakingWork, HandedBackWorkReturns) {
    WorkSchedule schedule;
    schedule.note_changes("/r", {"/r/a"}, {"/r/d"}, 0);
    auto item = schedule.take_due(1);
    ASSERT_TRUE(item);
    schedule.hand_back(*item, 1, 1 - settle_seconds + 3);
    EXPECT_DOUBLE_EQ(*schedule.next_due(), 4);
    EXPECT_EQ(schedule.entry("/r")->pending.size(), 2u);
    schedule.hand_back(WorkItem{.root = "/r", .kind = reindex_requested}, 2, 2);
    EXPECT_EQ(schedule.entry("/r")->kind, reindex_requested);
}

std::vector<double> every_half_second_until(double last) {
    std::vector<double> times;
    for (double t = 0; t < last; t += 0.5) times.push_back(t);
    times.push_back(last);
    return times;
}

TEST(ChangeStream, HoldsWorkWhileChangesKeepComingButNotForever) {
    struct Case {
        const char* name;
        std::vector<double> changes;
        double now;
        std::optional<double> settles;
    };
    const Case cases[] = {
        {"no change seen", {}, 5.0, std::nullopt},
        {"right after one change", {1.0}, 1.2, 1.7},
        {"quiet for the settling time", {1.0}, 1.7, std::nullopt},
        {"each change moves the hold", {1.0, 1.5, 2.0}, 2.1, 2.7},
        {"a pause starts a new burst", {1.0, 5.0, 5.5}, 5.6, 6.2},
        {"a stream that never pauses is served at the limit", every_half_second_until(9.9), 9.95, 10.0},
        {"and is not held past it", every_half_second_until(10.2), 10.3, std::nullopt},
    };
    for (const Case& c : cases) {
        ChangeStream stream;
        for (double t : c.changes) stream.note(t);
        const std::optional<double> settles = stream.settles_at(c.now);
        ASSERT_EQ(settles.has_value(), c.settles.has_value()) << c.name;
        if (settles) {
            EXPECT_NEAR(*settles, *c.settles, 1e-9) << c.name;
        }
    }
}

} // namespace
} // namespace vorna::content
