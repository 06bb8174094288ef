// The scripted steps of the Clean Up Caches sheet: "cleanup_open",
// "cleanup_select", "cleanup_keep" and "cleanup_trash" act as the sheet's
// controls do, but only on folders this run made with "mkdir" (known by
// device and inode): a cache folder found anywhere else is never chosen,
// kept or moved. Keeping writes the keep list, so it also needs a data
// folder that is a throw-away test folder.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/cleanup_model.h"
#include "ui/script/op_executor.h"

namespace vorna::ui {

namespace cleanup_ops_text {
inline constexpr std::string_view not_open = "정리 시트가 열려 있지 않습니다";
} // namespace cleanup_ops_text

// "cleanup_open", "cleanup_select", "cleanup_keep", "cleanup_trash";
// not_mine for any other name.
StepOutcome cleanup_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx);

// Whether the run made the folder with "mkdir".
bool made_by_scenario(const ExplorerView& view, const core::FileIdentity& folder);

// The paths of the chosen candidates in list order, or why they may not be
// touched: the sheet is not open, or one of them was not made by the run.
std::expected<std::vector<std::string>, std::string> cleanup_selection_paths(const ExplorerView& view);

// The candidates whose name is exactly `name`, in scan order.
std::vector<const core::CleanupCandidate*> cleanup_candidates_named(const core::CleanupCandidates& candidates,
                                                                   std::string_view name);

} // namespace vorna::ui
