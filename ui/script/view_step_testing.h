// What the tests of the view's synchronous ops share: a real explorer view
// over a real root folder in a test window, and a step run through the op
// executor to its outcome.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/script/op_executor.h"
#include "ui/script/script_testing.h"

namespace vorna::ui::script_testing {

class ViewStepTest : public vorna::testing::TempFolderTest {
  protected:
    ui::testing::ExplorerHarness h{temp / "data"};
    std::string root = temp.make_folder("root").string();
    kelv::Entity<ExplorerView> view = open_at(root);

    kelv::Entity<ExplorerView> open_at(const std::string& folder) {
        kelv::Entity<ExplorerView> opened = h.open(folder);
        h.update(opened, [&](ExplorerView& v, ExplorerView::Cx&) { v.window_id = h.last_window; });
        return opened;
    }

    // The step's outcome once it and the work it started have run.
    StepOutcome run(std::string_view step_json) {
        auto outcome = std::make_shared<std::optional<StepOutcome>>();
        core::json::JsonValue step = json(step_json);
        StepCall call{.op = ScriptStep(&step).op(),
                      .root = root,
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
        EXPECT_TRUE(*outcome) << step_json << " is still running";
        return outcome->value_or(StepOutcome::failed("still running"));
    }

    const ExplorerView& read() { return h.read(view); }
};

} // namespace vorna::ui::script_testing
