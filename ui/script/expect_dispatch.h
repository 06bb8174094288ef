// The "expect" step: it asks the live window whether the state the earlier
// steps should have made is there. Its conditions are the members of the
// step beside "op"; the dispatcher runs its own checks, then hands the step
// to the check families in a fixed order, and the first check that fails
// ends the step. A key of a family this build cannot check yet fails, so a
// scenario never passes a condition nobody looked at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/explorer/explorer_view.h"
#include "ui/script/script_step.h"
#include "ui/script/step_outcome.h"

namespace vorna::ui {

namespace expect_text {
inline constexpr std::string_view no_condition = "확인할 조건이 없습니다";
} // namespace expect_text

// The families of checks, in the order the dispatcher asks them.
enum class CheckFamily : std::uint8_t {
    direct,               // the dispatcher's own
    tags_sidebar_storage, // tags, sidebar, volumes, servers, storage, clipboard, list errors, transfers
    access_index_files,   // the access question, the index, data files and logs
    search_held,
    layout_panes_columns,
    text_menu_names,
    item_state,
    sync_cleanup_treemap,
    search_and_opens,
    can_undo,
};

struct CheckKey {
    std::string_view key;
    CheckFamily family;
};
// Every condition key of an "expect" step, family by family in the
// dispatcher's order.
std::span<const CheckKey> script_check_keys();

// What the checks read: all borrowed for one step; nothing is changed.
struct CheckInput {
    const ExplorerView& view;
    const ScriptStep& step;
    std::string_view root;
    const kelv::Window& window; // the window that shows the view, as last drawn
    const kelv::App& app;
};
// What held, one text a check, in the order they were checked.
using CheckDetails = std::vector<std::string>;
// The message of the first check that failed; none when all held.
using CheckFailure = std::optional<std::string>;

StepOutcome check_script_expectation(const CheckInput& input);

// The synchronous executor's first stage: "expect".
StepOutcome expect_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                         kelv::Window& window, ExplorerView::Cx& cx);

// The names of the focused pane's rows in display order, group headers left out.
std::vector<std::string> focused_list_names(const ExplorerView& view);
// The names of its selected rows, in the same order.
std::vector<std::string> focused_selected_names(const ExplorerView& view);

} // namespace vorna::ui
