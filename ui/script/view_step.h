// What a synchronous op of the view's executor works with: the view, the
// step, the run's root folder, the window that shows the view and the
// view's context; and the lookup of an op family's table by op name.
#pragma once

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/script/script_step.h"
#include "ui/script/step_outcome.h"

namespace vorna::ui {

struct ViewStep {
    ExplorerView& view;
    const ScriptStep& step;
    std::string_view root;
    kelv::Window& window;
    ExplorerView::Cx& cx;

    // A JSON string, expanded; an expansion that leaves nothing is absent.
    std::optional<std::string> text(std::string_view key) const {
        std::optional<std::string> value = step.path_arg(key, root);
        if (value && value->empty()) return std::nullopt;
        return value;
    }
};

using ViewOp = StepOutcome (*)(ViewStep& call);
struct ViewOpRow {
    std::string_view name;
    ViewOp run;
};

// The row's outcome, or not_mine when the family has no op of the name.
inline StepOutcome run_view_op(std::span<const ViewOpRow> rows, std::string_view op, ViewStep call) {
    const auto row = std::ranges::find(rows, op, &ViewOpRow::name);
    return row == rows.end() ? StepOutcome::not_mine() : row->run(call);
}

} // namespace vorna::ui
