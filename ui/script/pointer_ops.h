// The pointer ops over a named row of the focused listing, driven through
// the window's real input path: "hover_row" moves the pointer into the row
// and counts the redraws it caused, "wheel_row" scrolls over the row with a
// wheel or a trackpad and reports how the listing moved.
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

kelv::Task<StepOutcome> run_hover_row_step(StepCall call);
kelv::Task<StepOutcome> run_wheel_row_step(StepCall call);

// "가로 {x}, 세로 {y}", and the failure when the movement is not the one
// expected; a movement of 0.5 px or less counts as none.
StepOutcome wheel_verdict(kelv::Point offset, bool expect_x, bool expect_y);

} // namespace vorna::ui
