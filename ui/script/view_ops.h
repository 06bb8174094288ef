// The executor's small ops: "sleep" lets the interface run for a while,
// "wait_idle" waits for the view's archive work to stop, "dialog_text" types
// into the open name dialog, "index_pattern_add" adds what the index
// exclusion field holds to the index exclusions.
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace view_ops_text {
inline constexpr std::string_view work_not_finished = "작업이 끝나지 않았습니다";
inline constexpr std::string_view no_text = "text가 없습니다";
inline constexpr std::string_view no_input = "입력칸이 없습니다";
} // namespace view_ops_text

kelv::Task<StepOutcome> run_sleep_step(StepCall call);
kelv::Task<StepOutcome> run_wait_idle_step(StepCall call);
kelv::Task<StepOutcome> run_dialog_text_step(StepCall call);
kelv::Task<StepOutcome> run_index_pattern_add_step(StepCall call);

// The view's archive work has stopped: no archive job runs, the archive
// progress sheet is closed and a browsed archive's listing has been read.
bool archive_work_idle(const ExplorerView& view);

// Puts the text into the open name dialog's field; false when no name
// dialog is open.
bool set_name_dialog_text(ExplorerView& view, const std::string& text, ExplorerView::Cx& cx);

} // namespace vorna::ui
