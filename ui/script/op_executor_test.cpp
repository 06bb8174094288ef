// The op executor's own ops and the synchronous fallback on a real explorer
// view over real folders, timed by the test platform's virtual clock.
#include "ui/script/op_executor.h"

#include <gtest/gtest.h>

#include "core/stores/index_settings.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/script/listing_wait.h"
#include "ui/script/script_access.h"
#include "ui/script/script_testing.h"
#include "ui/script/view_ops.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using namespace std::chrono_literals;
using script_testing::json;

class ScriptOps : public vorna::testing::TempFolderTest {
protected:
    ui::testing::ExplorerHarness h{temp / "data"};
    std::string root = temp.make_folder("root").string();
    kelv::Entity<ExplorerView> view = open_at(root);

    kelv::Entity<ExplorerView> open_at(const std::string& folder) {
        kelv::Entity<ExplorerView> opened = h.open(folder);
        h.update(opened, [&](ExplorerView& v, ExplorerView::Cx&) { v.window_id = h.last_window; });
        return opened;
    }

    // Starts the step; its outcome once it has ended.
    std::shared_ptr<std::optional<StepOutcome>> start(std::string_view step_json, kelv::WeakEntity<ExplorerView> target) {
        auto outcome = std::make_shared<std::optional<StepOutcome>>();
        core::json::JsonValue step = json(step_json);
        StepCall call{.op = ScriptStep(&step).op(), .root = root, .view = target, .app = kelv::AsyncApp(h.t.app()),
                      .step = step};
        h.t.app()
            .foreground_executor()
            .spawn([outcome, call = std::move(call)]() mutable -> kelv::Task<void> {
                kelv::Task<StepOutcome> run = ui_script_execute_op(std::move(call));
                *outcome = co_await run;
            })
            .detach();
        h.t.run_until_parked();
        return outcome;
    }
    std::shared_ptr<std::optional<StepOutcome>> start(std::string_view step_json) {
        return start(step_json, view.downgrade());
    }
    // The outcome of a step that ends without the clock moving.
    StepOutcome run_now(std::string_view step_json) {
        auto outcome = start(step_json);
        EXPECT_TRUE(*outcome) << step_json << " is still waiting";
        return outcome->value_or(StepOutcome::failed("still waiting"));
    }
    // Moves the clock on to just before the time and checks the step still
    // waits, then to the time itself, and gives the outcome.
    StepOutcome outcome_at(const std::shared_ptr<std::optional<StepOutcome>>& outcome, kelv::Duration at) {
        h.t.advance_clock(at - 1ms);
        EXPECT_FALSE(*outcome) << "ended before " << at.count();
        h.t.advance_clock(1ms);
        EXPECT_TRUE(*outcome) << "still waiting at " << at.count();
        return outcome->value_or(StepOutcome::failed("still waiting"));
    }
    void start_archive_job() {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.archive->archive_jobs.push_back({.id = 1}); });
    }
};

TEST_F(ScriptOps, NamesAreMatchedExactlyAndUnknownOnesFailInTheViewsExecutor) {
    EXPECT_EQ(run_now(R"({"op": "Sleep"})"), StepOutcome::failed("모르는 단계 Sleep"));
    EXPECT_EQ(run_now(R"({"op": "sleep "})"), StepOutcome::failed("모르는 단계 sleep "));
    EXPECT_EQ(run_now(R"({"ms": 5})"), StepOutcome::failed("모르는 단계 "));
    EXPECT_EQ(run_now(R"({"op": "require_isolated"})"), StepOutcome::done("시작 때 격리 확인됨"));
}

TEST_F(ScriptOps, SleepWaitsItsMillisecondsOrTheDefault) {
    EXPECT_EQ(run_now(R"({"op": "sleep", "ms": 0})"), StepOutcome::done("0ms"));
    EXPECT_EQ(outcome_at(start(R"({"op": "sleep", "ms": 120})"), 120ms), StepOutcome::done("120ms"));
    for (std::string_view ms : {"-1", "1.5", "\"100\""}) {
        const std::string step = R"({"op": "sleep", "ms": )" + std::string(ms) + "}";
        EXPECT_EQ(outcome_at(start(step), 500ms), StepOutcome::done("500ms")) << ms;
    }
}

TEST_F(ScriptOps, WaitsCheckAtOnceThenEveryPeriodUntilTheSumOfPeriodsReachesTheTimeOut) {
    EXPECT_EQ(run_now(R"({"op": "wait_idle"})"), StepOutcome::done("0ms")) << "idle from the start";

    start_archive_job();
    const StepOutcome timed_out = StepOutcome::failed("작업이 끝나지 않았습니다");
    EXPECT_EQ(run_now(R"({"op": "wait_idle", "timeout_ms": 0})"), timed_out) << "a time-out of 0 checks once";
    EXPECT_EQ(outcome_at(start(R"({"op": "wait_idle", "timeout_ms": 250})"), 300ms), timed_out)
        << "the last check is the first at or past the time-out";
    for (std::string_view timeout : {"-1", "1.5", "\"100\""}) {
        const std::string step = R"({"op": "wait_idle", "timeout_ms": )" + std::string(timeout) + "}";
        EXPECT_EQ(outcome_at(start(step), 15'000ms), timed_out) << timeout;
    }

    auto waiting = start(R"({"op": "wait_idle"})");
    h.t.advance_clock(1'000ms);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.archive->archive_jobs.clear(); });
    EXPECT_EQ(outcome_at(waiting, 100ms), StepOutcome::done("1100ms"));
}

TEST_F(ScriptOps, ReloadReadsTheListingAgain) {
    temp.write_file("root/new.txt", "x");
    EXPECT_EQ(h.row_names(view), std::vector<std::string>{});
    // The listing is read again on the background executor; the wait sees it at its next check.
    EXPECT_EQ(outcome_at(start(R"({"op": "reload"})"), 50ms), StepOutcome::done());
    EXPECT_EQ(h.row_names(view), std::vector<std::string>{"new.txt"});
}

TEST_F(ScriptOps, TheListingWaitReportsAFolderThatCannotBeRead) {
    kelv::Entity<ExplorerView> other = open_at((temp / "missing").string());
    auto outcome = std::make_shared<std::optional<StepOutcome>>();
    h.t.app()
        .foreground_executor()
        .spawn([&app = h.t.app(), outcome, weak = other.downgrade()]() -> kelv::Task<void> {
            kelv::Task<StepOutcome> wait = ui_script_wait_listing(kelv::AsyncApp(app), weak);
            *outcome = co_await wait;
        })
        .detach();
    h.t.run_until_parked();
    ASSERT_TRUE(*outcome);
    EXPECT_FALSE((*outcome)->ok());
    EXPECT_TRUE((*outcome)->text.starts_with("목록 읽기 실패: ")) << (*outcome)->text;
}

TEST_F(ScriptOps, DialogTextFillsTheOpenNameDialogOrGivesUpAfterFiveSeconds) {
    EXPECT_EQ(run_now(R"({"op": "dialog_text", "text": 5})"), StepOutcome::failed("text가 없습니다"));
    EXPECT_EQ(outcome_at(start(R"({"op": "dialog_text", "text": "x"})"), 5'000ms), StepOutcome::failed("입력칸이 없습니다"));

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::NewFolder{}}, cx); });
    EXPECT_EQ(run_now(R"({"op": "dialog_text", "text": "$UNIQ-made"})"), StepOutcome::done("root-made"));
    EXPECT_EQ(h.read(view).sheets->sheet_inputs[0]->text(), "root-made");
    EXPECT_EQ(run_now(R"({"op": "dialog_text", "text": ""})"), StepOutcome::done(""));
    EXPECT_EQ(h.read(view).sheets->sheet_inputs[0]->text(), "");
}

TEST_F(ScriptOps, IndexPatternAddSavesTheExclusionFieldsTextByItsForm) {
    const std::filesystem::path settings = temp / "data" / "explorer" / "index-settings.json";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:index", cx); });
    for (std::string_view entry : {"*.tmp", "/srv/cache", "*.tmp", ""}) {
        h.update(view,
                 [&](ExplorerView& v, ExplorerView::Cx&) { v.sheets->sheet_inputs[0]->set_text(std::string(entry)); });
        EXPECT_EQ(run_now(R"({"op": "index_pattern_add"})"), StepOutcome::done());
        EXPECT_EQ(h.read(view).sheets->sheet_inputs[0]->text(), "");
    }
    const core::IndexSettings saved = core::IndexSettings::load_or_default(settings).value();
    EXPECT_EQ(std::ranges::count(saved.patterns, "*.tmp"), 1);
    EXPECT_EQ(saved.excluded, std::vector<std::string>{"/srv/cache"});
}

TEST_F(ScriptOps, AccessesFailWithTheirTextsOnceTheWindowOrTheViewIsGone) {
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.window_id.reset(); });
    EXPECT_EQ(run_now(R"({"op": "bogus"})"), StepOutcome::failed("entity has no current window"));
    EXPECT_EQ(run_now(R"({"op": "dialog_text", "text": "x"})"), StepOutcome::failed("entity has no current window"));
    EXPECT_EQ(run_now(R"({"op": "index_pattern_add"})"), StepOutcome::failed("entity has no current window"));
    EXPECT_EQ(run_now(R"({"op": "wait_idle"})"), StepOutcome::done("0ms")) << "needs the view only";

    kelv::AsyncApp app(h.t.app());
    const kelv::WindowId window = h.last_window;
    EXPECT_TRUE(update_script_window(app, window, [](kelv::Window&, kelv::App&) { return 1; }).has_value());
    h.t.app().close_window(window);
    h.t.run_until_parked();
    EXPECT_EQ(update_script_window(app, window, [](kelv::Window&, kelv::App&) { return 1; }).error(), "window not found");

    const kelv::WeakEntity<ExplorerView> weak = view.downgrade();
    view = kelv::Entity<ExplorerView>();
    h.t.run_until_parked();
    ASSERT_FALSE(weak.upgrade());
    for (std::string_view step : {R"({"op": "reload"})", R"({"op": "wait_idle"})", R"({"op": "bogus"})",
                                  R"({"op": "dialog_text", "text": "x"})", R"({"op": "index_pattern_add"})"}) {
        auto outcome = start(step, weak);
        ASSERT_TRUE(*outcome) << step;
        EXPECT_EQ(**outcome, StepOutcome::failed("entity released")) << step;
    }
    EXPECT_EQ(require_script_value(std::optional<int>(), access_text::window_not_found).error(), "window not found");
    EXPECT_EQ(require_script_flag(false, access_text::no_current_window).error(), "entity has no current window");
    EXPECT_EQ(access_text::app_released, "app was released");
    EXPECT_EQ(access_text::app_quitting, "app is quitting");
}

} // namespace
} // namespace vorna::ui
