// The scripted steps of the window's search: "search_reach", "search_text",
// "search_mode", "search_clear", "search_restart", "search_select",
// "search_open", "search_fixture" and "record_opens", and "wait_search",
// which waits until the search has settled and its hits pass the checks.
// From the first of them on, the run's opens are recorded, not carried out.
#pragma once

#include <chrono>
#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace search_ops_text {
inline constexpr std::string_view nothing_selected = "선택한 검색 결과가 없습니다";
inline constexpr std::string_view recording = "파일 열기 기록";
inline constexpr std::string_view no_session = "검색 세션 없음";
inline constexpr std::string_view searching = "검색 중";
} // namespace search_ops_text

inline constexpr ScriptDuration search_wait_period{100};
inline constexpr ScriptDuration search_wait_timeout{20000};
inline constexpr ScriptDuration search_retry_period{800};

StepOutcome search_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                         kelv::Window& window, ExplorerView::Cx& cx);

// "timeout_ms" (20000), "retry" and the hit keys of the search check.
kelv::Task<StepOutcome> run_wait_search_step(StepCall call);

} // namespace vorna::ui
