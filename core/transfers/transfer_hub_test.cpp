// The transfer hub: rows queued from any window, conflicts parked until
// answered, one job at a time, and views that can always read its state.
#include "core/transfers/transfer_hub.h"

#include <algorithm>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "testing/folder_trash.h"
#include "testing/loopback_shares.h"
#include "testing/transfer_fixture.h"

namespace vorna::testing {
namespace {

using core::ConflictAnswer;
using core::RowChoice;
using core::RowState;
using vorna::testing::read_file;

class TransferHubTest : public TransferFixture {
protected:
    core::TransferHub hub{fs, trash, journal};

    std::vector<RowState> states() const {
        std::vector<RowState> result;
        for (const auto& row : hub.snapshot().rows) result.push_back(row.state);
        return result;
    }
};

TEST_F(TransferHubTest, EnqueueMakesOneRowPerDistinctSourceAndNoneForMovesIntoTheirOwnFolder) {
    temp.write_file("a/x", "x");
    const auto ids = hub.enqueue({path("a/x/"), path("a/x"), path("a/missing")}, {}, path("dest"), false,
                                 RowChoice::None);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2}));
    EXPECT_TRUE(hub.enqueue({path("a/x")}, {}, path("a"), true, RowChoice::None).empty());

    temp.make_folder("dest");
    hub.run_rows();
    const auto rows = hub.snapshot().rows; // history, newest first
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].state, RowState::Failed); // the missing source
    EXPECT_EQ(rows[0].error->render(core::UiLanguage::Korean), "항목을 찾을 수 없습니다.");
    EXPECT_EQ(rows[1].state, RowState::Done);
    EXPECT_EQ(rows[1].result, path("dest/x"));
    EXPECT_EQ(hub.snapshot().finished_counter, 2u);
}

// Statuses handed in go by the position of their source, whatever sources
// are left out before them; the rest are read from the disk.
TEST_F(TransferHubTest, StatusesHandedInGoToTheirOwnSourcesAndTheRestAreRead) {
    temp.write_file("a/x", "x");
    temp.write_file("b/z", "z");
    temp.write_file("c/w", "w");
    temp.write_file("dest/y", "y");
    const std::vector<core::PlannedStatus> statuses = {
        {"given x", "1:1"}, {"given y", "2:2"}, {"given duplicate", "3:3"}, {"given z", "4:4"}};
    hub.set_paused(true);
    const auto ids = hub.enqueue({path("a/x"), path("dest/y"), path("a/x/"), path("b/z"), path("c/w")}, {}, path("dest"),
                                 true, RowChoice::None, statuses);
    ASSERT_EQ(ids.size(), 3u) << "a move into its own folder and a second spelling make no rows";
    const auto rows = hub.snapshot().rows;
    EXPECT_EQ(rows[0].fingerprint, "given x");
    EXPECT_EQ(rows[1].source, path("b/z"));
    EXPECT_EQ(rows[1].fingerprint, "given z");
    EXPECT_EQ(rows[1].identity, "4:4");
    EXPECT_EQ(rows[2].fingerprint, fs.fingerprint(path("c/w")).value());
    EXPECT_EQ(rows[2].identity, fs.identity(path("c/w")).value());
}

TEST_F(TransferHubTest, AConflictWaitsForItsAnswerAndKeepBothRunsNext) {
    temp.write_file("src/a.txt", "new");
    temp.write_file("src/b.txt", "b");
    temp.write_file("dest/a.txt", "old");
    const auto ids = hub.enqueue({path("src/a.txt"), path("src/b.txt")}, {}, path("dest"), false, RowChoice::None);

    EXPECT_TRUE(hub.run_rows().empty());
    EXPECT_EQ(states(), (std::vector<RowState>{RowState::Waiting, RowState::Queued}));
    hub.promote(ids[0]); // the active row is not in the queue: nothing changes
    EXPECT_TRUE(hub.answer_conflict(ids[1], ConflictAnswer::KeepBoth));

    EXPECT_FALSE(hub.answer_conflict(ids[0], ConflictAnswer::KeepBoth));
    EXPECT_EQ(hub.run_rows().size(), 2u);
    EXPECT_EQ(read_file(temp / "dest/a (2).txt"), "new");
    EXPECT_EQ(read_file(temp / "dest/b.txt"), "b");
    // Both rows came from one request, so one Undo removes both copies.
    ASSERT_EQ(hub.history().size(), 1u);
    std::get<core::UndoOutcome>(hub.undo());
    EXPECT_EQ(names_in("dest"), (std::vector<std::string>{"a.txt"}));
}

TEST_F(TransferHubTest, QueuedRowsCanBePromotedCancelledOrHeldByPause) {
    temp.write_file("src/1", "1");
    temp.write_file("src/2", "2");
    temp.write_file("src/3", "3");
    temp.make_folder("dest");
    const auto ids = hub.enqueue({path("src/1"), path("src/2"), path("src/3")}, {}, path("dest"), false,
                                 RowChoice::None);
    hub.promote(ids[2]);
    hub.cancel_queued(ids[1]);
    hub.set_paused(true);
    EXPECT_TRUE(hub.run_rows().empty());
    hub.set_paused(false);
    const auto outcomes = hub.run_rows();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].created, (std::vector<std::string>{path("dest/3")}));
    EXPECT_EQ(states(), (std::vector<RowState>{RowState::Done, RowState::Done, RowState::Cancelled}));
}

TEST_F(TransferHubTest, TheHistoryKeepsTheNewestHundredRows) {
    core::TransferRows rows;
    for (std::uint64_t id = 1; id <= 101; ++id) core::record_finished(rows, core::TransferRow{.id = id}, RowState::Done);
    ASSERT_EQ(rows.history.size(), 100u);
    EXPECT_EQ(rows.history.front().id, 101u);
    EXPECT_EQ(rows.history.back().id, 2u);
    EXPECT_EQ(rows.finished_counter, 101u);
}

// The state lock guards only the bookkeeping: a view's snapshot returns
// while a copy is in the middle of its work.
TEST_F(TransferHubTest, ASnapshotReturnsWhileAJobRuns) {
    temp.write_file("src/big", "data");
    temp.make_folder("dest");
    std::promise<void> copying;
    std::promise<void> release;
    auto released = release.get_future().share();
    fs.before_copy = [&, first = true](std::string_view, std::string_view) mutable {
        if (!std::exchange(first, false)) return;
        copying.set_value();
        released.wait();
    };
    hub.enqueue({path("src/big")}, {}, path("dest"), false, RowChoice::None);
    std::thread worker([&] { hub.run_rows(); });
    copying.get_future().wait();

    const auto seen = hub.snapshot();
    hub.enqueue({path("src/big")}, {"second"}, path("dest"), false, RowChoice::None);
    release.set_value();
    worker.join();

    ASSERT_EQ(seen.rows.size(), 1u);
    EXPECT_EQ(seen.rows[0].state, RowState::Running);
    EXPECT_EQ(read_file(temp / "dest/second"), "data"); // the row queued meanwhile ran too
}

// ... nor while the next row's target name is looked up: on a share that
// look may wait long.
TEST_F(TransferHubTest, ASnapshotReturnsWhileTheNextRowsTargetIsLookedUp) {
    temp.write_file("src/a", "a");
    temp.make_folder("dest");
    std::promise<void> looking;
    std::promise<void> release;
    auto released = release.get_future().share();
    fs.before_look = [&, first = true](std::string_view looked) mutable {
        if (looked != path("dest/a") || !std::exchange(first, false)) return;
        looking.set_value();
        released.wait();
    };
    hub.enqueue({path("src/a")}, {}, path("dest"), false, RowChoice::None);
    std::thread worker([&] { hub.run_rows(); });
    looking.get_future().wait();

    auto seen = std::async(std::launch::async, [&] { return hub.snapshot(); });
    const bool answered = seen.wait_for(event_patience) == std::future_status::ready;
    release.set_value();
    worker.join();

    ASSERT_TRUE(answered);
    ASSERT_EQ(seen.get().rows.size(), 1u);
    EXPECT_EQ(read_file(temp / "dest/a"), "a");
}

// A row copying a tree onto a WebDAV share whose server stops answering
// fails with the reason once the share has left a look unanswered for the
// hub's limit, and a cancelled one ends as soon as its grace is over, though
// the job's thread waits in the kernel all the while. That thread takes its
// partly written copy away once the server answers again, and the share
// serves the next copy whole.
TEST_F(TransferHubTest, ARowOnAShareThatStopsAnsweringFailsOrIsCancelledWhileItsThreadWaits) {
    LoopbackShares shares(temp / "shares");
    ASSERT_EQ(shares.failure(), "");
    const LoopbackShare dav = shares.dav();
    hub.set_share_limits({.stall = std::chrono::seconds(2), .stop_grace = std::chrono::milliseconds(200)});
    for (int i = 0; i < 300; ++i)
        temp.write_file("src/tree/d" + std::to_string(i % 5) + "/f" + std::to_string(i), std::string(500 + i, 'x'));
    struct Resume {
        const LoopbackShares& shares;
        ~Resume() { shares.set_answering(true); }
    } resume{shares};
    // The desktop's WebDAV backend crashes when an upload's connection ends
    // unexpectedly (it reports the failure with an error it never set), and
    // its share goes with it: such a run met a share that went away, which
    // is not what this test asks, so it ends there, skipped, with the report.
    const std::vector<pid_t> backends = shares.backends();
    const auto backend_died = [&] { return !std::ranges::all_of(backends, &LoopbackShares::running); };
    const auto files_on_server = [&](const std::string& name) {
        std::error_code error;
        std::size_t count = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(dav.served / name, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            count += it->is_regular_file() ? 1 : 0;
        return count;
    };

    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "left to fail");
        const std::string name = cancel ? "cancelled" : "failed";
        hub.enqueue({path("src/tree")}, {name}, dav.mounted.string(), false, RowChoice::None);
        const core::TransferHub::StartedRow started = hub.start_next().value();
        auto job = std::async(std::launch::async, [&] { return hub.run_started(started.job); });
        ASSERT_TRUE(eventually([&] { return files_on_server(name) >= 20; })) << shares.report();
        shares.set_answering(false);
        if (cancel) EXPECT_TRUE(hub.cancel_running(started.row_id));

        ASSERT_EQ(job.wait_for(event_patience), std::future_status::ready);
        const core::TransferOutcome outcome = job.get();
        hub.finish_started(started.row_id, outcome);
        const core::TransferRow row = hub.snapshot().rows.front();
        if (backend_died()) GTEST_SKIP() << "the share's backend crashed during the copy\n" << shares.report();
        if (cancel) {
            EXPECT_EQ(row.state, RowState::Cancelled);
        } else {
            ASSERT_EQ(row.state, RowState::Failed);
            EXPECT_EQ(row.error->render(core::UiLanguage::English),
                      "The share's server stopped answering, so this item could not be transferred. Nothing was lost: "
                      "the original is as it was. Try again once the server answers.")
                << shares.report();
        }
        EXPECT_LT(files_on_server(name), 300u);

        shares.set_answering(true);
        EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(dav.served / name) && journal_records() == 0; }))
            << files_on_server(name) << " files left\n" << shares.report();
    }

    hub.enqueue({path("src/tree")}, {}, dav.mounted.string(), false, RowChoice::None);
    hub.run_rows();
    const core::TransferRow last = hub.snapshot().rows.front();
    if (backend_died()) GTEST_SKIP() << "the share's backend crashed during the last copy\n" << shares.report();
    EXPECT_EQ(last.state, RowState::Done) << (last.error ? last.error->render(core::UiLanguage::English) : "") << "\n"
                                          << shares.report();
    EXPECT_TRUE(*fs.same_tree(path("src/tree"), (dav.served / "tree").string()));
}

// A hub whose Trash is a folder of the SMB share, and a move of the share's
// files to it during which the server stops answering: just before the
// Trash takes the item `stall_at` (counting from 1), so the items before it
// are done and that one waits in the kernel.
class StallingShareTest : public TransferHubTest {
protected:
    static constexpr int stall_at = 4;

    StallingShareTest() {
        if (!shares.failure().empty()) return;
        std::filesystem::create_directories(smb.served / "trash");
        for (int i = 0; i < 12; ++i) {
            const std::string name = "f" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            std::ofstream(smb.served / name) << name;
            items.push_back((smb.mounted / name).string());
        }
        share_hub.set_share_limits({.stall = std::chrono::seconds(2), .stop_grace = std::chrono::milliseconds(200)});
        share_trash.before_each_step = [this, stalled = false]() mutable {
            if (stalled || share_trash.taken != stall_at) return;
            stalled = true;
            shares.set_answering(false);
        };
    }
    ~StallingShareTest() override {
        shares.set_answering(true);
        EXPECT_TRUE(eventually([] { return threads_on_shares() == 0; })) << "a thread left on the share never ended";
    }

    // The threads that work on shares, each named so by the share watch.
    static std::size_t threads_on_shares() {
        std::size_t count = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::ifstream comm(it->path() / "comm");
            std::string name;
            if (std::getline(comm, name) && name == "vorna-on-share") ++count;
        }
        return count;
    }
    std::size_t in_trash() const {
        std::error_code error;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(smb.served / "trash", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++count;
        return count;
    }
    core::TransferOutcome trash_the_items() {
        return share_hub.run_job(core::TransferJob{
            .operation = core::FileOperation{.kind = core::OperationKind::Trash, .items = items}});
    }

    LoopbackShares shares{temp / "shares"};
    LoopbackShare smb = shares.smb();
    FolderTrash share_trash{(smb.mounted / "trash").string()};
    core::TransferHub share_hub{fs, share_trash, journal};
    std::vector<std::string> items;
};

constexpr std::string_view stopped_answering_text =
    "The share's server stopped answering, so this item could not be transferred. Nothing was lost: the original "
    "is as it was. Try again once the server answers.";

// What the items taken before the server stopped did stays reported, and Undo
// reverses it; only the items not yet done fail; and once the share answers
// again, the job's thread finishes the item it waited in and takes no other.
TEST_F(StallingShareTest, AJobLeftToItsThreadKeepsWhatItsFinishedItemsDidAndGoesNoFurther) {
    ASSERT_EQ(shares.failure(), "");
    const core::TransferOutcome outcome = trash_the_items();

    const std::vector<std::string> done(items.begin(), items.begin() + stall_at - 1);
    EXPECT_EQ(outcome.created, done);
    std::vector<std::string> failed;
    for (const auto& [item, why] : outcome.failures) {
        failed.push_back(item);
        EXPECT_EQ(why.render(core::UiLanguage::English), stopped_answering_text) << item;
    }
    EXPECT_EQ(failed, std::vector<std::string>(items.begin() + stall_at - 1, items.end()));
    const std::deque<core::TransferReport> history = share_hub.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.back().trashed.size(), done.size());

    shares.set_answering(true);
    ASSERT_TRUE(eventually([] { return threads_on_shares() == 0; }));
    EXPECT_EQ(in_trash(), static_cast<std::size_t>(stall_at)) << "the item waited in, and no other";
    for (std::size_t i = stall_at; i < items.size(); ++i)
        EXPECT_TRUE(std::filesystem::exists(smb.served / core::path_file_name(items[i]))) << items[i];

    ASSERT_TRUE(std::holds_alternative<core::UndoOutcome>(share_hub.undo()));
    for (const std::string& item : done)
        EXPECT_TRUE(std::filesystem::exists(smb.served / core::path_file_name(item))) << item << " is back";
    EXPECT_EQ(in_trash(), 1u);
}

// Once the share is known to have stopped answering, rows bound for it fail
// at once: no thread goes to wait there beside the one already waiting.
TEST_F(StallingShareTest, RowsForAShareKnownToHaveStoppedFailWithoutAThreadEach) {
    ASSERT_EQ(shares.failure(), "");
    ASSERT_FALSE(trash_the_items().failures.empty());
    const std::size_t waiting = threads_on_shares();
    EXPECT_EQ(waiting, 1u);

    std::vector<std::string> sources;
    for (int i = 0; i < 5; ++i) sources.push_back(temp.write_file("local/r" + std::to_string(i), "r").string());
    share_hub.enqueue(sources, {}, smb.mounted.string(), false, RowChoice::None);
    share_hub.run_rows();
    const auto rows = share_hub.snapshot().rows;
    ASSERT_EQ(rows.size(), sources.size());
    for (const core::TransferRow& row : rows) {
        ASSERT_EQ(row.state, RowState::Failed);
        EXPECT_EQ(row.error->render(core::UiLanguage::English), stopped_answering_text);
    }
    EXPECT_EQ(threads_on_shares(), waiting);
}

// A copy paused while it runs halts before its next file, and only then does
// the snapshot say nothing moves; resumed it finishes, cancelled it ends as if
// it had never started.
class RunningRowTest : public TransferHubTest {
protected:
    RunningRowTest() {
        for (const char* name : {"a", "b", "c"}) temp.write_file(std::string("src/tree/") + name, name);
        temp.make_folder("dest");
        hub.on_halt_change([this] {
            std::lock_guard lock(mutex);
            ++changes;
            changed.notify_all();
        });
        // The queue is paused once the copy has begun.
        fs.before_copy = [this](std::string_view, std::string_view) { hub.set_paused(true); };
        hub.enqueue({path("src/tree")}, {}, path("dest"), false, RowChoice::None);
        started = hub.start_next().value();
        job = std::async(std::launch::async, [this] { return hub.run_started(started.job); });
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return hub.snapshot().paused && !hub.snapshot().moving; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    int changes = 0;
    core::TransferHub::StartedRow started;
    std::future<core::TransferOutcome> job;
};

TEST_F(RunningRowTest, APausedCopyHaltsUntilResumed) {
    const core::RowsSnapshot halted = hub.snapshot();
    ASSERT_EQ(halted.rows.size(), 1u);
    EXPECT_EQ(halted.rows[0].state, RowState::Running);
    ASSERT_EQ(names_in("dest").size(), 1u);
    EXPECT_TRUE(names_in("dest")[0].starts_with(".vorna-work-")) << "nothing is published while paused";

    hub.set_paused(false);
    const core::TransferOutcome outcome = job.get();
    hub.finish_started(started.row_id, outcome);
    EXPECT_EQ(states(), std::vector<RowState>{RowState::Done});
    EXPECT_EQ(names_in("dest"), std::vector<std::string>{"tree"});
    EXPECT_EQ(read_file(temp / "dest/tree/c"), "c");
}

TEST_F(RunningRowTest, ACancelledCopyEndsCancelledAndLeavesNothingBehind) {
    EXPECT_FALSE(hub.cancel_running(started.row_id + 1)) << "another row is not running";
    EXPECT_TRUE(hub.cancel_running(started.row_id));
    const core::TransferOutcome outcome = job.get();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.failures.empty()) << "a cancel is no failure to report";
    hub.finish_started(started.row_id, outcome);
    EXPECT_EQ(states(), std::vector<RowState>{RowState::Cancelled});
    EXPECT_TRUE(names_in("dest").empty()) << "neither the copy nor its work folder stays";
    EXPECT_EQ(journal_records(), 0u);
    EXPECT_EQ(names_in("src/tree"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(hub.cancel_running(started.row_id)) << "a finished row is not running";
}

TEST(CopySteerTest, HaltedOnlyOnceEveryStepUnderWayWaits) {
    core::CopySteer steer;
    std::optional<core::CopySteer::Step> copying(&steer);
    steer.set_paused(true);
    EXPECT_FALSE(steer.halted()) << "a step still copies";
    std::promise<void> waiting;
    bool signalled = false;
    steer.on_change([&] {
        if (steer.halted() && !std::exchange(signalled, true)) waiting.set_value();
    });
    auto step = std::async(std::launch::async, [&] { return copying->go_on(); });
    waiting.get_future().wait();
    EXPECT_TRUE(steer.halted());
    steer.stop();
    EXPECT_FALSE(step.get()) << "a stopped copy does not go on";
    EXPECT_FALSE(steer.halted());
    EXPECT_FALSE(core::go_on(&steer));
    EXPECT_TRUE(core::go_on(nullptr));
}

} // namespace
} // namespace vorna::testing
