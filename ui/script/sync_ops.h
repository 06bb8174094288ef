// The scripted steps of the Compare and Sync Folders sheet: "sync_open",
// "sync_mode", "sync_compare", "sync_apply" and "sync_copy_conflicts" act as
// the sheet's controls do ("wait_sync" is with the other tool waits).
#pragma once

#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace sync_ops_text {
inline constexpr std::string_view not_opened = "동기화 시트를 열지 못했습니다";
inline constexpr std::string_view not_open = "동기화 시트가 열려 있지 않습니다";
inline constexpr std::string_view no_mode = "mode가 없습니다";
inline constexpr std::string_view unknown_mode = "모르는 방향 ";
inline constexpr std::string_view mode_while_busy = "실행 중에는 방향을 바꿀 수 없습니다";
inline constexpr std::string_view option_while_busy = "실행 중에는 바꿀 수 없습니다";
inline constexpr std::string_view still_busy = "비교나 실행이 끝나지 않았습니다";
inline constexpr std::string_view not_compared = "비교 결과가 없습니다(먼저 sync_compare)";
inline constexpr std::string_view nothing_planned = "복사 예정이 0개라 실행 단추가 꺼져 있습니다";
} // namespace sync_ops_text

StepOutcome sync_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                       kelv::Window& window, ExplorerView::Cx& cx);

} // namespace vorna::ui
