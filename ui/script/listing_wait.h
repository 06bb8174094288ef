// The wait before every step of a scripted run, and the "reload" op: the
// focused pane's listing must have been read before a step looks at it.
#pragma once

#include "kelv/app/app.h"
#include "kelv/executor/task.h"
#include "ui/explorer/explorer_view.h"
#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace listing_wait_text {
inline constexpr std::string_view not_finished = "목록 읽기가 끝나지 않았습니다";
inline constexpr std::string_view failed = "목록 읽기 실패: ";
} // namespace listing_wait_text

inline constexpr ScriptDuration listing_wait_period{50};
inline constexpr ScriptDuration listing_wait_limit{10'000};

// Done (empty detail) once the focused pane holds a read listing; failed
// with the listing's error once its read failed, or when it is still being
// read after 10 s. Busy wins over an old error.
kelv::Task<StepOutcome> ui_script_wait_listing(kelv::AsyncApp app, kelv::WeakEntity<ExplorerView> view);

// "reload": the context menu's refresh for the focused pane, then the wait.
kelv::Task<StepOutcome> run_reload_step(StepCall call);

} // namespace vorna::ui
