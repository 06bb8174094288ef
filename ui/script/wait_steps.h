// The waits of a scripted run on what happens in the background: thumbnails
// and application icons, files appearing or vanishing, a listing losing a
// name, the volume list, the storage measurement, file work and transfers, a
// folder row expanding, a folder's measured size. Each probes at once, then
// after every period; its elapsed time is the sum of the periods waited (no
// clock is read), and "timeout_ms" (a non-negative integer; anything else
// means the op's default) bounds that sum, 0 looking once.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace wait_text {
inline constexpr std::string_view no_name = "name이 없습니다";
inline constexpr std::string_view no_path = "path가 없습니다";
inline constexpr std::string_view queue_paused = "대기열이 일시 정지 중입니다";
} // namespace wait_text

inline constexpr ScriptDuration wait_default_timeout{15'000};

// What one probe of a wait found: the step's outcome when the wait is over,
// otherwise the text the step fails with should the time-out come now.
using WaitProbe = std::variant<StepOutcome, std::string>;
inline WaitProbe wait_on(std::string timed_out) { return WaitProbe(std::in_place_index<1>, std::move(timed_out)); }

// The probe at once, then after every period until it ends the wait or the
// elapsed count has reached the time-out.
kelv::Task<StepOutcome> poll_script_wait(kelv::AsyncApp app, ScriptDuration period, ScriptDuration timeout,
                                         std::function<WaitProbe(ScriptDuration elapsed)> probe);

kelv::Task<StepOutcome> run_wait_thumbnail_step(StepCall call);
kelv::Task<StepOutcome> run_wait_app_icon_step(StepCall call);
kelv::Task<StepOutcome> run_wait_exists_step(StepCall call);
kelv::Task<StepOutcome> run_wait_missing_step(StepCall call);
kelv::Task<StepOutcome> run_wait_list_missing_step(StepCall call);
kelv::Task<StepOutcome> run_wait_volumes_step(StepCall call);
kelv::Task<StepOutcome> run_wait_storage_step(StepCall call);
kelv::Task<StepOutcome> run_wait_jobs_step(StepCall call);
kelv::Task<StepOutcome> run_expand_step(StepCall call);
kelv::Task<StepOutcome> run_wait_transfers_step(StepCall call);
kelv::Task<StepOutcome> run_wait_folder_size_step(StepCall call);

} // namespace vorna::ui
