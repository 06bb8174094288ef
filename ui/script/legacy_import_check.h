// The "legacy_import" step: it checks a finished import of an earlier
// application's settings against its report and against the source it was
// read from, and the step's own expectations: the item kinds brought over,
// sidebar favourites and the shortcut profile. It only reads.
#pragma once

#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "legacy_import"; not_mine for any other name.
StepOutcome legacy_import_stage(ExplorerView& view, std::string_view op, const ScriptStep& step,
                                std::string_view root, kelv::Window& window, ExplorerView::Cx& cx);

} // namespace vorna::ui
