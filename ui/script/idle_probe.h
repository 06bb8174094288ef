// "idle_probe": an explorer window that nobody touches must stay quiet. The
// step lets the window settle, then counts the view's renders and the
// processor time of the whole process over a measuring window, and fails
// when either passes the scenario's limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace idle_text {
inline constexpr std::string_view no_search_field = "검색 입력이 만들어지지 않았습니다";
inline constexpr std::string_view cpu_unknown = "측정 불가";
} // namespace idle_text

// User plus system time of every thread of the process, in seconds; none
// when the system does not tell.
std::optional<double> process_cpu_seconds();

// What one measuring window saw, and the scenario's limits.
struct IdleMeasure {
    bool focus_search = true;
    std::uint64_t ms = 5000;
    std::uint64_t renders = 0;
    std::optional<double> cpu_seconds; // used during the window; none: unknown
    double started = 0;                // Unix seconds
    double ended = 0;
    std::optional<std::uint64_t> max_renders;
    std::optional<double> max_cpu_pct;
};

// The summary as the detail, or the failure of the first limit passed.
// Equal values pass. The use is taken over the nominal length of the window.
StepOutcome idle_verdict(const IdleMeasure& measure);

// Gives the view's search field the keyboard focus; false while the view
// has no search field.
bool focus_search_input(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx);

kelv::Task<StepOutcome> run_idle_probe_step(StepCall call);

} // namespace vorna::ui
