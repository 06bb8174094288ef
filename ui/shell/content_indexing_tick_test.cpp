// The poll step's bookkeeping without a service: each kind of event moves the
// folder's and the window's progress as the table below says, jobs end in one
// notice, refused folders are remembered, and counts run once per key.
#include "ui/shell/content_indexing_tick.h"

#include <gtest/gtest.h>

#include "content/indexer/scan_walk.h"

namespace vorna::ui {
namespace {

using content::ServiceEvent;
using core::FolderProgress;
using core::ProgressState;
namespace ev = content::service_event;
namespace ip = content::index_progress;

ServiceEvent finished(std::string root, std::uint64_t added, std::vector<content::RequestId> requests = {},
                      std::vector<std::string> messages = {}, std::uint64_t skipped = 0) {
    content::ScanReport report;
    report.added = added;
    report.unchanged = 1;
    report.skipped = skipped;
    report.messages = std::move(messages);
    return ev::RunFinished{std::move(root), report, std::move(requests), true};
}

ServiceEvent progress(content::ScanProgress::Finding f) { return ev::Progress{"/d", {f}}; }

TEST(IndexTracker, EachEventMovesTheFolderAndTheWholeAsTheTableSays) {
    struct Case {
        const char* name;
        FolderProgress before; // the folder's entry before the event
        ServiceEvent event;
        FolderProgress folder;
        content::IndexProgress whole;
    };
    const FolderProgress indexing{.state = ProgressState::indexing, .done = 1, .total = 4, .current = "a.txt"};
    const FolderProgress done{.state = ProgressState::done, .files = 7};
    const Case cases[] = {
        {"idle", indexing, ev::Status{content::Idle{}}, indexing, ip::Indexed{3}},
        {"scanning keeps indexing", indexing, ev::Status{content::Working{"/d"}}, indexing, ip::Finding{}},
        {"scanning a finished folder", done, ev::Status{content::Working{"/d"}}, {ProgressState::scanning}, ip::Finding{}},
        {"paused", indexing, ev::Status{content::Paused{}}, {ProgressState::paused}, ip::Paused{}},
        {"paused keeps done", done, ev::Status{content::Paused{}}, done, ip::Paused{}},
        {"counting", done, progress({.visited = 5, .read = 2}),
         {.state = ProgressState::finding, .found = 5, .read = 2}, ip::Updating{2}},
        {"counting nothing yet", done, progress({.visited = 0}), {ProgressState::scanning}, ip::Finding{}},
        {"indexing starts", done, ev::Progress{"/d", {content::ScanProgress::Indexing{.total = 9}}},
         {.state = ProgressState::indexing, .total = 9}, ip::Indexing{0, 9}},
        {"indexing a file", done, ev::Progress{"/d", {content::ScanProgress::Current{"b.txt", 2, 9}}},
         {.state = ProgressState::indexing, .done = 2, .total = 9, .current = "b.txt"}, ip::Indexing{2, 9}},
        {"finished", indexing, finished("/d", 4), {.state = ProgressState::done, .files = 5}, ip::Indexed{5}},
        {"failed", indexing, ev::Notice{"disk gone", {}}, indexing, ip::Failed{"disk gone"}},
    };
    for (const Case& c : cases) {
        IndexTracker tracker;
        tracker.progress = ip::Indexed{3};
        tracker.folder_progress["/d"] = c.before;
        const TickReport report = tracker.take_events(std::span(&c.event, 1), core::UiLanguage::English);
        EXPECT_EQ(tracker.folder_progress.at("/d"), c.folder) << c.name;
        EXPECT_EQ(tracker.progress, c.whole) << c.name;
        // A finished folder is counted again, and so is the whole index.
        const bool counts = std::holds_alternative<ev::RunFinished>(c.event);
        EXPECT_EQ(report.counts.size(), counts ? 2u : 0u) << c.name;
    }
}

TEST(IndexTracker, OnlyEventsThatShowSomethingCountAsAChange) {
    IndexTracker tracker;
    const ServiceEvent nothing_found = progress({.visited = 0});
    tracker.take_events(std::span(&nothing_found, 1), core::UiLanguage::English);
    EXPECT_FALSE(tracker.take_events(std::span(&nothing_found, 1), core::UiLanguage::English).changed);
    const ServiceEvent idle = ev::Status{content::Idle{}};
    EXPECT_TRUE(tracker.take_events(std::span(&idle, 1), core::UiLanguage::English).changed);
}

TEST(IndexTracker, JobsEndInOneNoticeNamingEveryFinishedFolder) {
    IndexTracker tracker;
    tracker.jobs = {{1, "/home/u/Docs/"}, {2, "/home/u/Notes"}};
    const ServiceEvent first = finished("/home/u/Docs", 10, {1});
    TickReport report = tracker.take_events(std::span(&first, 1), core::UiLanguage::English);
    EXPECT_FALSE(report.notice) << "a job still waits";
    ASSERT_EQ(tracker.finished_folders.size(), 1u);
    EXPECT_EQ(tracker.finished_folders[0].name, "Docs");
    EXPECT_EQ(tracker.finished_folders[0].files, 11u);

    const ServiceEvent second = finished("/home/u/Notes", 2, {2});
    report = tracker.take_events(std::span(&second, 1), core::UiLanguage::English);
    ASSERT_TRUE(report.notice);
    const std::vector<core::IndexRunResult> both = {{"Docs", 11, 0}, {"Notes", 3, 0}};
    EXPECT_EQ(*report.notice, *core::index_result_notification(both, 0, core::UiLanguage::English));
    EXPECT_TRUE(tracker.jobs.empty());
    EXPECT_TRUE(tracker.finished_folders.empty());

    // Runs that were no job announce nothing.
    EXPECT_FALSE(tracker.take_events(std::span(&second, 1), core::UiLanguage::English).notice);
}

TEST(IndexTracker, ARemovedFoldersJobsGoAndTheLastOneTakesTheEndedRunsWithIt) {
    IndexTracker tracker;
    tracker.jobs = {{1, "/a"}, {2, "/b"}, {3, "/c"}};
    const ServiceEvent a = finished("/a", 1, {1});
    tracker.take_events(std::span(&a, 1), core::UiLanguage::English);
    tracker.keep_folders(std::vector<std::string>{"/a", "/c"});
    EXPECT_EQ(tracker.jobs, (std::vector<IndexJob>{{3, "/c"}}));
    EXPECT_EQ(tracker.finished_folders.size(), 1u) << "a job still waits: /a is told of with it";

    tracker.keep_folders(std::vector<std::string>{"/a"});
    EXPECT_TRUE(tracker.jobs.empty());
    EXPECT_TRUE(tracker.finished_folders.empty());
    // A later job's notice names only its own folder.
    tracker.jobs = {{4, "/a"}};
    const ServiceEvent again = finished("/a", 2, {4});
    const TickReport report = tracker.take_events(std::span(&again, 1), core::UiLanguage::English);
    ASSERT_TRUE(report.notice);
    const std::vector<core::IndexRunResult> only = {{"a", 3, 0}};
    EXPECT_EQ(*report.notice, *core::index_result_notification(only, 0, core::UiLanguage::English));
}

TEST(IndexTracker, AFailedJobCountsAndAPermissionRefusalBlocksItsFolder) {
    IndexTracker tracker;
    tracker.jobs = {{1, "/locked"}, {2, "/fine"}};
    const std::vector<ServiceEvent> events = {
        ev::Notice{"폴더를 열 수 없습니다: Operation not permitted (os error 1)", {1}},
        finished("/fine", 1, {2},
                 {std::string(content::unreadable_folder_message) + "/fine/z)",
                  std::string(content::unreadable_folder_message) + "/fine/a)", "something else"},
                 2),
    };
    const TickReport report = tracker.take_events(events, core::UiLanguage::English);
    ASSERT_TRUE(report.notice);
    const std::vector<core::IndexRunResult> fine = {{"fine", 2, 2}};
    EXPECT_EQ(*report.notice, *core::index_result_notification(fine, 1, core::UiLanguage::English));
    const std::vector<BlockedFolders> blocked = {{"/locked", {"/locked"}}, {"/fine", {"/fine/a", "/fine/z"}}};
    EXPECT_EQ(tracker.blocked_folders, blocked);

    // A folder no longer indexed takes its entry with it; a clean run clears one.
    tracker.keep_folders(std::vector<std::string>{"/fine"});
    const ServiceEvent clean = finished("/fine", 1);
    tracker.take_events(std::span(&clean, 1), core::UiLanguage::English);
    EXPECT_TRUE(tracker.blocked_folders.empty());
}

TEST(IndexTracker, ACountRunsOncePerKeyAndOnceMoreWhenAskedAgain) {
    IndexTracker tracker;
    tracker.progress = ip::Indexed{1};
    tracker.folder_progress["/d"] = {.state = ProgressState::done, .files = 1};
    EXPECT_TRUE(tracker.want_count(std::string("/d")));
    EXPECT_FALSE(tracker.want_count(std::string("/d"))) << "one thread per key";
    EXPECT_TRUE(tracker.want_count(std::nullopt)) << "the total is a count of its own";
    EXPECT_TRUE(tracker.pending(false));

    bool changed = false;
    EXPECT_TRUE(tracker.count_arrived(std::string("/d"), 5, changed)) << "asked again: counted once more";
    EXPECT_FALSE(changed);
    EXPECT_TRUE(tracker.want_count(std::string("/d")));
    EXPECT_FALSE(tracker.count_arrived(std::string("/d"), 6, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(tracker.folder_progress.at("/d").files, 6u);
    EXPECT_FALSE(tracker.count_arrived(std::nullopt, 40, changed));
    EXPECT_EQ(tracker.progress, content::IndexProgress{ip::Indexed{40}});
    EXPECT_FALSE(tracker.pending(false));
}

TEST(IndexTracker, RecordsFollowTheSettingsOrderAndFindKeysByIndexForm) {
    IndexTracker tracker;
    tracker.folder_progress["/data/Docs"] = {.state = ProgressState::done, .files = 2};
    tracker.folder_progress["/data/b"] = {ProgressState::scanning};
    const std::vector<std::string> folders = {"/data/B", "/data/none", "/data/docs"};
    const std::vector<core::ProgressFolder> records = tracker.records(folders);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, "/data/B");
    EXPECT_EQ(records[0].progress.state, ProgressState::scanning);
    EXPECT_EQ(records[1].path, "/data/docs");
    // Another indexed folder of the same form keeps the entry to itself.
    const std::vector<std::string> clash = {"/data/docs", "/data/DOCS"};
    EXPECT_FALSE(tracker.folder_key("/data/docs", clash));
}

} // namespace
} // namespace vorna::ui
