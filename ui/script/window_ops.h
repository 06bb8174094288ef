// The window ops of a scripted run: "window_place" checks where the
// program's windows lie and "window_set" acts on the other windows. Window
// frames are neither read nor set on this system, which the ops report with
// fixed texts; what they do is list the other windows, notice those that
// have gone, and raise them.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace window_text {
inline constexpr std::string_view no_other_window = "확인할 다른 창이 없습니다";
inline constexpr std::string_view frame_unreadable = "창 프레임을 읽을 수 없습니다";
inline constexpr std::string_view not_placed = "이 OS에서는 창 위치를 정하지 않습니다";
inline constexpr std::string_view no_minimize = "창을 최소화하거나 복원할 수 없습니다";
inline constexpr std::string_view raised = "앞으로";
} // namespace window_text

// Every open window of the application but the scripted one, in the
// application's window order; none fails with "확인할 다른 창이 없습니다".
std::expected<std::vector<kelv::WindowId>, std::string> other_script_windows(kelv::AsyncApp& app,
                                                                             kelv::WindowId scripted);

kelv::Task<StepOutcome> run_window_place_step(StepCall call);
kelv::Task<StepOutcome> run_window_set_step(StepCall call);

} // namespace vorna::ui
