// The scripted steps of the storage view's block map: "treemap_enter" opens
// the folder of a block by its name, as a click on the block does;
// "treemap_back" goes back to the folder before.
#pragma once

#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "treemap_enter", "treemap_back"; not_mine for any other name.
StepOutcome treemap_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx);

} // namespace vorna::ui
