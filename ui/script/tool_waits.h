// The waits on the window's long-running tools: "wait_sync" until the
// Compare and Sync Folders sheet's compare or sync has ended, "wait_cleanup"
// until the Clean Up Caches sheet has its scan result, "wait_treemap" until
// the storage view shows the block map of a folder. One loop serves all
// three: a look every 100 ms until the tool is done or the time-out
// ("timeout_ms", 15000 by default) has passed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace tool_wait_text {
inline constexpr std::string_view not_finished = ": 끝나지 않았습니다"; // after the op's name
} // namespace tool_wait_text

kelv::Task<StepOutcome> run_wait_sync_step(StepCall call);
kelv::Task<StepOutcome> run_wait_cleanup_step(StepCall call);
// "path": the folder the block map must show; the focused pane's when absent.
kelv::Task<StepOutcome> run_wait_treemap_step(StepCall call);

// One look of "wait_treemap": true once the block map of the folder has
// blocks, false while it has none, or the measurement's error. While no
// measurement of the folder is under way and the storage view is shown, it
// starts one; one that is under way is left to finish.
std::expected<bool, std::string> look_for_treemap(ExplorerView& view, const std::optional<std::string>& path,
                                                  ExplorerView::Cx& cx);

} // namespace vorna::ui
