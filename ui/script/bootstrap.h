// Turns the first explorer window of a process started with VORNA_UI_SCRIPT
// into the subject of a scripted run: takes the run's root folder from the
// focused pane, records what the end-of-run Trash clean-up needs, refuses a
// start folder that must not be used, loads the scenario and starts the step
// runner. It never runs a step itself and never waits.
#pragma once

#include <optional>
#include <string_view>

#include "kelv/app/app.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

inline constexpr std::string_view refused_start_folder_text =
    "시작 폴더가 홈이나 최상위입니다. 시험용 빈 폴더를 인자로 주십시오";

// A start folder that does not resolve, is no folder, is "/", or is the
// home folder (both sides resolved; a home that does not resolve is no home).
bool is_refused_start_folder(std::string_view root, std::optional<std::string_view> home);

// Nothing when VORNA_UI_SCRIPT is unset; ends the process with status 2 when
// the start folder is refused.
void ui_script_bootstrap(kelv::App& app, kelv::WindowId window, const kelv::WeakEntity<ExplorerView>& view);

} // namespace vorna::ui
