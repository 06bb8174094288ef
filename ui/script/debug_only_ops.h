// Ops that only a development build carries ("csd", "press_keys",
// "search_ime", "expect_a11y"): a scenario that names them fails at once,
// without touching the window or reading the step.
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

inline constexpr std::string_view debug_build_only_text = "디버그 빌드에서만 쓸 수 있습니다";

kelv::Task<StepOutcome> run_debug_build_only_step(StepCall call);

} // namespace vorna::ui
