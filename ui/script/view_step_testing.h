// What the tests of the view's ops and checks share: a real explorer window on
// the kelv test platform over a root folder of real files, and steps run
// through the op executor, as a scenario runs them, to their outcome.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/search/search_worker.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/script/op_executor.h"
#include "ui/script/open_capture.h"
#include "ui/script/script_testing.h"

namespace vorna::ui::script_testing {

// The step's outcome once it and the work it started have run; none when
// the step still waits on the clock.
// Starts the step and runs what is ready; the record fills once the step ends.
inline std::shared_ptr<std::optional<StepOutcome>> start_view_step(ui::testing::ExplorerHarness& h,
                                                                   const kelv::Entity<ExplorerView>& view,
                                                                   std::string_view root, std::string_view step_json) {
    auto outcome = std::make_shared<std::optional<StepOutcome>>();
    core::json::JsonValue step = json(step_json);
    StepCall call{.op = ScriptStep(&step).op(),
                  .root = std::string(root),
                  .view = view.downgrade(),
                  .app = kelv::AsyncApp(h.t.app()),
                  .step = step};
    h.t.app()
        .foreground_executor()
        .spawn([outcome, call = std::move(call)]() mutable -> kelv::Task<void> {
            kelv::Task<StepOutcome> running = ui_script_execute_op(std::move(call));
            *outcome = co_await running;
        })
        .detach();
    h.t.run_until_parked();
    return outcome;
}

// A step that started a paste's name check waits, on the clock, for its
// answer to land: the clock is moved on in small steps until it has.
inline std::optional<StepOutcome> run_view_step(ui::testing::ExplorerHarness& h, const kelv::Entity<ExplorerView>& view,
                                                std::string_view root, std::string_view step_json) {
    const std::shared_ptr<std::optional<StepOutcome>> outcome = start_view_step(h, view, root, step_json);
    for (int round = 0; !*outcome && round < 10; ++round) {
        h.t.advance_clock(std::chrono::milliseconds(20));
        h.t.run_until_parked();
    }
    return *outcome;
}

// The fixture: `open()` (or `open_at`) once the test's files are in place.
class ScriptViewTest : public vorna::testing::TempFolderTest {
protected:
    ui::testing::ExplorerHarness h{temp / "data"};
    std::string root = temp.make_folder("root").string();
    kelv::Entity<ExplorerView> view;

    // A searching step starts the process-wide capture of opens; ending it
    // here lets later tests of the same process open items for real.
    ~ScriptViewTest() override { end_open_capture(); }

    kelv::Entity<ExplorerView> open_at(const std::string& folder) {
        kelv::Entity<ExplorerView> opened = h.open(folder);
        h.update(opened, [&](ExplorerView& v, ExplorerView::Cx&) { v.window_id = h.last_window; });
        return opened;
    }
    void open() { view = open_at(root); }
    StepOutcome run(std::string_view step_json) {
        std::optional<StepOutcome> outcome = run_view_step(h, view, root, step_json);
        EXPECT_TRUE(outcome) << step_json << " is still running";
        return outcome.value_or(StepOutcome::failed("still running"));
    }
    // An "expect" step with these members.
    StepOutcome expect(std::string_view members) { return run(R"({"op": "expect", )" + std::string(members) + "}"); }
    const ExplorerView& read() { return h.read(view); }
};

// A search worker whose content searcher answers as the index answers for
// a folder it holds nothing of: by the names. Content hits of any file,
// media among them, without an index.
class NamesAsContent final : public core::ContentSearcher {
public:
    explicit NamesAsContent(std::shared_ptr<const core::LocalFileSystem> fs) : fs_(std::move(fs)) {}
    core::SearchBatch search(std::string_view root, const core::SearchQuery& query, const core::TagLookup& tags,
                             std::uint64_t limit, const std::atomic<bool>& cancel) const override {
        return core::collect_name_search_hits({.max_visited = core::search_visit_limit}, *fs_, root, query, tags, limit,
                                              cancel);
    }

private:
    std::shared_ptr<const core::LocalFileSystem> fs_;
};
inline void search_names_as_content(core::SearchJob job) {
    job.searcher = std::make_shared<NamesAsContent>(job.fs);
    job.searcher_folders.reset();
    core::ui_search_worker(std::move(job));
}

} // namespace vorna::ui::script_testing
