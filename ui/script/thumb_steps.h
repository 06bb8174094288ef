// The thumbnail steps of a scripted run: the tile size, a test video made
// with ffmpeg, hovering a video tile, scrubbing its preview and releasing
// the bar, waiting for the preview's state or a row's length, and checking
// that nothing of the preview runs once the hover is over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_value.h"
#include "kelv/executor/task.h"
#include "ui/script/op_executor.h"

namespace vorna::ui {

// "thumb_size", "write_video", "thumb_hover", "thumb_scrub", "thumb_release",
// "thumb_wait", "thumb_duration" and "thumb_expect_quiet".
bool is_thumb_step(std::string_view op);
kelv::Task<StepOutcome> run_thumb_step(StepCall call);

bool step_has_number(const core::json::JsonValue& step, std::string_view key);
// The state's number under `key` against the step's limits under key_min
// and key_max: "{key}={actual} ({key_min} {min} 미만)" or "… 초과", the actual
// value as Some(…) or None.
std::optional<std::string> check_number_range(const core::json::JsonValue& state, const core::json::JsonValue& step,
                                              std::string_view key, std::string_view key_min,
                                              std::string_view key_max);

} // namespace vorna::ui
