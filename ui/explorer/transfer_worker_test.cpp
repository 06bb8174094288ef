// Every window's copies and moves through the one hub and its one worker:
// what a request queues, a name conflict that waits for its answer from any
// window, pausing, a failing row, and the Transfer Queue sheet's buttons.
#include "ui/explorer/transfer_worker.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/path/path.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "testing/hooked_file_system.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/transfers_sheet.h"
#include "ui/explorer/background_tasks.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;
using core::RowState;
using testing::ExplorerHarness;
using vorna::testing::TempFolder;

std::vector<std::string> names_of(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

template <class P> bool run_hub_until(ExplorerHarness& h, P done) {
    for (int i = 0; i < 3000; ++i) {
        h.t.run_until_parked();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

class TransferWorkerTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path source = temp.make_folder("source");
    std::filesystem::path target = temp.make_folder("target");
    ExplorerHarness h{temp / "data"};

    void SetUp() override {
        temp.write_file("source/a.txt", "new a");
        temp.write_file("source/b.txt", "b");
        temp.write_file("target/a.txt", "old a");
    }
    std::string at(const char* name) const { return (source / name).string(); }
    SharedHub& hub(const kelv::Entity<ExplorerView>& view) { return *h.read(view).hub; }
    std::vector<RowState> states(const kelv::Entity<ExplorerView>& view) {
        std::vector<RowState> result;
        for (const core::TransferRow& row : hub(view).transfers->snapshot().rows)
            result.push_back(row.state);
        return result;
    }
    void queue(const kelv::Entity<ExplorerView>& view, core::FileOperation operation) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { queue_transfer(v, std::move(operation), cx); });
    }
    core::FileOperation copy(std::vector<std::string> items) const {
        return {.kind = core::OperationKind::Copy, .items = std::move(items), .destination = target.string()};
    }
    bool idle(const kelv::Entity<ExplorerView>& view) {
        return !hub(view).worker_running && running_file_operations() == 0;
    }
};

// A taken name parks its row until someone answers; the rows after it wait.
// Any window may answer; the answer is taken once.
TEST_F(TransferWorkerTest, AConflictWaitsForAnAnswerFromAnyWindowAndTheRowsAfterItWait) {
    struct Case {
        core::ConflictAnswer answer;
        RowState state;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {core::ConflictAnswer::KeepBoth, RowState::Done, {"a (2).txt", "a.txt", "b.txt"}},
        {core::ConflictAnswer::Skip, RowState::Skipped, {"a.txt", "b.txt"}},
        {core::ConflictAnswer::Cancel, RowState::Cancelled, {"a.txt", "b.txt"}},
    };
    auto first = h.open(source.string());
    auto second = h.open(target.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        std::filesystem::remove(target / "b.txt");
        std::filesystem::remove(target / "a (2).txt");
        queue(first, copy({at("a.txt"), at("b.txt")}));
        ASSERT_TRUE(run_hub_until(h, [&] { return idle(first); }));
        const core::RowsSnapshot parked = hub(first).transfers->snapshot();
        ASSERT_GE(parked.rows.size(), 2u);
        EXPECT_EQ(parked.rows[0].state, RowState::Waiting);
        EXPECT_EQ(parked.rows[1].state, RowState::Queued) << "the row after the conflict waits";
        EXPECT_FALSE(std::filesystem::exists(target / "b.txt"));

        const std::uint64_t id = parked.rows[0].id;
        h.update(second, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            EXPECT_EQ(v.hub->resolve_conflict(cx.app(), id, c.answer), std::nullopt);
        });
        ASSERT_TRUE(run_hub_until(h, [&] { return idle(first) && std::filesystem::exists(target / "b.txt"); }));
        EXPECT_EQ(vorna::testing::read_file(target / "a.txt"), "old a") << "nothing is replaced";
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(target))
            names.push_back(entry.path().filename());
        std::ranges::sort(names);
        EXPECT_EQ(names, c.names);
        const core::RowsSnapshot after = hub(first).transfers->snapshot();
        const auto row = std::ranges::find(after.rows, id, &core::TransferRow::id);
        ASSERT_NE(row, after.rows.end());
        EXPECT_EQ(row->state, c.state);

        h.update(first, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            EXPECT_EQ(v.hub->resolve_conflict(cx.app(), id, core::ConflictAnswer::KeepBoth),
                      std::optional<std::string_view>("선택을 기다리는 충돌이 없습니다."))
                << "a second answer changes nothing";
        });
        EXPECT_EQ(hub(first).transfers->snapshot().rows.size(), after.rows.size());
        EXPECT_TRUE(hub(first).batches.empty()) << "every request was released";
    }
}

// Pausing holds the next row but lets the running one finish; Resume
// starts it. A row whose item is gone fails and the next one still runs.
// A pause halts the running row's copy before its bytes are published and
// holds the rows after it; the sheet says Paused once nothing moves and
// offers Cancel on the running row. Resumed, the copy finishes, and a row
// whose item went away meanwhile fails without stopping the queue; cancelled,
// the row ends cancelled with nothing left in the target.
TEST_F(TransferWorkerTest, PauseHaltsTheRunningRowWhichResumesOrIsCancelled) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "resume");
        platform::LinuxCoreOs os;
        auto hooked = std::make_shared<vorna::testing::HookedFileSystem>(os);
        core::TransferHub* transfers = nullptr;
        bool paused = false;
        // The queue is paused while the first row copies, and the next row's item goes away.
        hooked->before_copy = [&](std::string_view, std::string_view) {
            if (std::exchange(paused, true)) return;
            transfers->set_paused(true);
            std::filesystem::remove(source / "c.txt");
        };
        for (const char* name : {"b.txt", "c.txt", "d.txt"}) std::filesystem::remove(target / name);
        ExplorerHarness pooled{temp / (cancel ? "cancel-data" : "resume-data"), {.background_threads = 1}};
        pooled.services.fs = hooked;
        temp.write_file("source/c.txt", "c");
        temp.write_file("source/d.txt", "d");
        auto view = pooled.open(source.string());
        transfers = pooled.read(view).hub->transfers.get();
        const auto node = [&](std::string_view id) -> std::optional<kelv::AccessibilityNode> {
            for (const kelv::AccessibilityNode& n : pooled.t.window(pooled.last_window).accessibility_tree().nodes) {
                if (n.element_id == id) return n;
            }
            return std::nullopt;
        };
        const auto states_now = [&] {
            std::vector<RowState> result;
            for (const core::TransferRow& row : transfers->snapshot().rows) result.push_back(row.state);
            return result;
        };
        const auto run_until = [&](auto done) {
            while (!done()) {
                while (pooled.t.dispatcher().tick()) {
                }
                pooled.t.platform_window(pooled.last_window).simulate_frame_request();
                std::this_thread::sleep_for(1ms);
            }
        };
        // Not the harness's update, which would wait for the halted copy.
        view.update(pooled.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) {
            open_sheet(v, Sheet{sheet::Transfers{}}, cx);
            queue_transfer(v, copy({at("b.txt"), at("c.txt"), at("d.txt")}), cx);
        });
        run_until([&] { return node("transfer-status") && node("transfer-status")->label == "Paused"; });
        EXPECT_EQ(states_now(), (std::vector<RowState>{RowState::Running, RowState::Queued, RowState::Queued}));
        EXPECT_FALSE(std::filesystem::exists(target / "b.txt")) << "the halted copy is not in place";
        const std::string b = std::to_string(transfers->snapshot().rows[0].id);
        ASSERT_TRUE(node("transfer-cancel-" + b)) << "the running row can be cancelled";
        EXPECT_EQ(node("transfer-row-" + b)->value, "Paused") << "the halted row reads as the sheet does";

        if (cancel) {
            // What the button does (a click in the test window would wait for the halted copy).
            EXPECT_EQ(node("transfer-cancel-" + b)->label, "Cancel");
            view.update(pooled.t.app(), [&](ExplorerView& v, ExplorerView::Cx& cx) {
                v.hub->cancel_running(cx.app(), transfers->snapshot().rows[0].id);
            });
            run_until([&] { return !transfers->snapshot().rows.empty() && states_now()[0] == RowState::Queued; });
            EXPECT_EQ(states_now(), (std::vector<RowState>{RowState::Queued, RowState::Queued, RowState::Cancelled}));
            EXPECT_EQ(names_of(target), (std::vector<std::string>{"a.txt"})) << "no copy and no work folder";
            EXPECT_EQ(node("transfer-row-" + b)->value, "Cancelled");
            EXPECT_EQ(node("transfer-status")->label, "Paused");
        }
        pooled.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { v.hub->set_paused(cx.app(), false); });
        run_until([&] { return !pooled.read(view).hub->worker_running && std::filesystem::exists(target / "d.txt"); });
        EXPECT_EQ(states_now(), (std::vector<RowState>{RowState::Done, RowState::Failed,
                                                       cancel ? RowState::Cancelled : RowState::Done}))
            << "newest first: d done after c failed";
        EXPECT_EQ(std::filesystem::exists(target / "b.txt"), !cancel);
        EXPECT_FALSE(std::filesystem::exists(target / "c.txt"));
        pooled.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    }
}

// What one request queues: one row a top-level item, with the name asked
// for it, and none for a move into the folder the item is in.
TEST_F(TransferWorkerTest, ARequestQueuesOneRowForEachTopLevelItem) {
    temp.write_file("source/folder/inner.txt", "i");
    auto view = h.open(source.string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { v.hub->set_paused(cx.app(), true); });
    struct Case {
        const char* what;
        core::FileOperation operation;
        std::vector<std::pair<std::string, std::optional<std::string>>> rows; // source, target name
    };
    const std::vector<Case> cases = {
        {"a folder and a file inside it", copy({at("folder/inner.txt"), at("folder")}), {{at("folder"), std::nullopt}}},
        {"an item twice, once with a trailing separator",
         copy({at("b.txt"), at("b.txt") + "/"}),
         {{at("b.txt"), std::nullopt}}},
        {"a name after a dropped nested item",
         {.kind = core::OperationKind::Copy,
          .items = {at("folder/inner.txt"), at("b.txt"), at("folder")},
          .destination = target.string(),
          .names = {"x.txt", "renamed.txt", ""}},
         {{at("b.txt"), "renamed.txt"}, {at("folder"), std::nullopt}}},
        {"a move into its own folder",
         {.kind = core::OperationKind::Move, .items = {at("b.txt")}, .destination = source.string()},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = hub(view).transfers->snapshot().job_counter;
        queue(view, c.operation);
        std::vector<std::pair<std::string, std::optional<std::string>>> queued;
        for (const core::TransferRow& row : hub(view).transfers->snapshot().rows) {
            if (row.id > before) queued.emplace_back(row.source, row.target_name);
        }
        EXPECT_EQ(queued, c.rows);
    }
    std::lock_guard lock(hub(view).batch_mutex);
    const std::shared_ptr<TransferBatch> batch = hub(view).batches.begin()->second;
    EXPECT_EQ(batch->items, (std::vector<std::string>{at("folder/inner.txt"), at("folder")}))
        << "the batch keeps every requested item";
    EXPECT_EQ(batch->folders, std::vector<std::string>{at("folder")});
}

TEST(TransferCoveredPaths, AMovedFolderCoversTheItemsInsideIt) {
    TransferBatch batch;
    batch.items = {"/s/dir", "/s/dir/x", "/s/Dir/y", "/s/other", "/s/dirt"};
    batch.folders = {"/s/dir"};
    batch.nested = {"/s/Dir/y"};
    core::TransferJob job;
    job.operation.items = {"/s/dir"};
    EXPECT_EQ(covered_paths(batch, job, {"/s/dir"}), (std::vector<std::string>{"/s/dir", "/s/dir/x", "/s/Dir/y"}));
    EXPECT_TRUE(covered_paths(batch, job, {}).empty()) << "a move that did not complete covers nothing";
    job.operation.items = {"/s/other"};
    EXPECT_EQ(covered_paths(batch, job, {"/s/other"}), std::vector<std::string>{"/s/other"});
}

// Folders told apart only by letter case are different folders on a file
// system that keeps case: nothing is nested by case alone.
TEST(TransferCoveredPaths, CaseOnlyNestingNeedsTheSameFolderOnDisk) {
    TempFolder temp;
    temp.write_file("Dir/y", "y");
    temp.make_folder("dir");
    const auto fs = testing::real_file_system();
    const std::string folder = (temp.path() / "dir").string();
    const std::string inside = (temp.path() / "Dir/y").string();
    EXPECT_TRUE(case_only_nested_items(*fs, {inside, (temp.path() / "dir/z").string()}, {folder}).empty());
    EXPECT_EQ(case_only_nested_items(*fs, {inside}, {inside.substr(0, inside.size() - 2)}), std::vector<std::string>{})
        << "inside by its own spelling";
}

// The sheet shows the hub's rows and steers them.
TEST_F(TransferWorkerTest, TheTransferQueueSheetShowsTheRowsAndItsButtonsSteerThem) {
    auto view = h.open(source.string());
    const auto node = [&](std::string_view id) -> std::optional<kelv::AccessibilityNode> {
        for (const kelv::AccessibilityNode& n : h.t.window(h.last_window).accessibility_tree().nodes) {
            if (n.element_id == id) return n;
        }
        return std::nullopt;
    };
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::Transfers{}}, cx); });
    ASSERT_TRUE(node("transfer-status"));
    EXPECT_EQ(node("transfer-status")->label, "Idle");
    EXPECT_EQ(node("transfer-pause")->label, "Pause Queue");
    EXPECT_FALSE(node("transfer-list")) << "no rows";

    h.t.click_id(h.last_window, "transfer-pause");
    h.t.run_until_parked();
    EXPECT_EQ(node("transfer-status")->label, "Paused");
    EXPECT_EQ(node("transfer-pause")->label, "Resume");
    queue(view, copy({at("a.txt"), at("b.txt")}));
    const std::vector<core::TransferRow> rows = hub(view).transfers->snapshot().rows;
    ASSERT_EQ(rows.size(), 2u);
    const std::string a = std::to_string(rows[0].id);
    const std::string b = std::to_string(rows[1].id);
    EXPECT_EQ(node("transfer-row-" + a)->label, "Copy 'a.txt'");
    EXPECT_EQ(node("transfer-row-" + a)->value, "Waiting");
    h.t.click_id(h.last_window, "transfer-front-" + b);
    h.t.run_until_parked();
    EXPECT_EQ(hub(view).transfers->snapshot().rows[0].id, rows[1].id) << "b moved to the front";
    h.t.click_id(h.last_window, "transfer-cancel-" + b);
    h.t.run_until_parked();
    EXPECT_EQ(node("transfer-row-" + b)->value, "Cancelled");
    EXPECT_FALSE(node("transfer-cancel-" + b)) << "a finished row has no buttons";

    h.t.click_id(h.last_window, "transfer-pause"); // resume: a.txt's name is taken
    ASSERT_TRUE(run_hub_until(h, [&] { return idle(view); }));
    EXPECT_EQ(node("transfer-status")->label, "Needs Review");
    EXPECT_EQ(node("transfer-row-" + a)->value, "Needs Review");
    h.t.click_id(h.last_window, "transfer-keep-" + a);
    ASSERT_TRUE(run_hub_until(h, [&] { return idle(view) && std::filesystem::exists(target / "a (2).txt"); }));
    EXPECT_EQ(node("transfer-row-" + a)->value, "Done");
    EXPECT_EQ(node("transfer-status")->label, "Idle");
    h.t.click_id(h.last_window, "dialog-confirm");
    h.t.run_until_parked();
    EXPECT_FALSE(h.read(view).sheet.has_value());
}

TEST_F(TransferWorkerTest, TheSheetListsTheFirstFortyRows) {
    auto view = h.open(source.string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { v.hub->set_paused(cx.app(), true); });
    std::vector<std::string> items;
    for (int i = 0; i < 45; ++i)
        temp.write_file("source/f" + std::to_string(i), "f");
    for (int i = 0; i < 45; ++i)
        items.push_back((source / ("f" + std::to_string(i))).string());
    queue(view, copy(items));
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::Transfers{}}, cx); });
    std::size_t shown = 0;
    for (const kelv::AccessibilityNode& n : h.t.window(h.last_window).accessibility_tree().nodes) {
        if (n.element_id.starts_with("transfer-row-")) ++shown;
    }
    EXPECT_EQ(shown, 40u);
}

} // namespace
} // namespace vorna::ui
