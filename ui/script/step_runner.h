// The task that performs a scripted run from its first step to the end of
// the process: it filters each step, waits for the focused listing, has the
// op executor perform the step and records the outcome; it stops at the
// first failure unless the step says "continue"; then it deletes what the
// run put into the Trash, writes the result file and ends the process with
// 0 (every executed step succeeded), 1 (a step failed or the scenario did not
// load) or 2 (the result could not be written).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelv/app/app.h"
#include "kelv/executor/task.h"
#include "ui/explorer/explorer_view.h"
#include "ui/script/result_file.h"
#include "ui/script/scenario_file.h"
#include "ui/script/script_step.h"

namespace vorna::ui {

namespace runner_text {
inline constexpr std::string_view group_skipped = "건너뜀";
inline constexpr std::string_view not_for_this_system = "이 OS 해당 없음";
inline constexpr std::string_view not_applicable = "해당 없음";
} // namespace runner_text

struct RunnerStart {
    std::string root; // as the focused pane held it; empty when it showed no folder
    std::optional<std::string> result_path;
    LoadedScenario scenario;
    bool isolated = false; // the result file must be new
    kelv::WindowId window;
    kelv::WeakEntity<ExplorerView> view;
};

// "wayland" when WAYLAND_DISPLAY is set and not empty, else "x11".
std::string_view current_display_session();

// The detail of the first filter that leaves the step out (group, system,
// session, dependency, in this order); none when the step runs.
std::optional<std::string_view> filtered_step_detail(const ScriptStep& step, std::span<const std::string> skipped_groups,
                                                     std::string_view session);

// The run up to its end: the report without the Trash count.
kelv::Task<ScriptReport> perform_script_steps(kelv::AsyncApp app, kelv::WeakEntity<ExplorerView> view, std::string root,
                                              LoadedScenario scenario);

kelv::Task<void> ui_script_run_steps(kelv::AsyncApp app, RunnerStart start);

} // namespace vorna::ui
