// For the tests of the "expect" checks: a real explorer window on the kelv
// test platform over a root folder of real files, and steps run through the
// view's synchronous executor, as a scenario runs them.
#pragma once

#include <string>
#include <string_view>

#include "ui/explorer/explorer_test_harness.h"
#include "ui/script/script_testing.h"
#include "ui/script/step_outcome.h"

namespace vorna::ui::testing {

// Opens a window at the root once the test has put its files in place.
inline kelv::Entity<ExplorerView> open_script_window(ExplorerHarness& h, const std::string& root) {
    kelv::Entity<ExplorerView> view = h.open(root);
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.window_id = h.last_window; });
    return view;
}

inline StepOutcome run_script_step(ExplorerHarness& h, const kelv::Entity<ExplorerView>& view, std::string_view root,
                                   std::string_view step_json) {
    const core::json::JsonValue step = script_testing::json(step_json);
    StepOutcome outcome = StepOutcome::failed("no window");
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        kelv::Window* window = h.t.app().window(h.last_window);
        if (window == nullptr) return;
        outcome = v.execute_script_step(ScriptStep(&step).op(), ScriptStep(&step), root, *window, cx);
    });
    return outcome;
}

// An "expect" step with these members.
inline StepOutcome run_expect(ExplorerHarness& h, const kelv::Entity<ExplorerView>& view, std::string_view root,
                              std::string_view members) {
    return run_script_step(h, view, root, R"({"op": "expect", )" + std::string(members) + "}");
}

} // namespace vorna::ui::testing
