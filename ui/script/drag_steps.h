// "drag_rows": rows of the focused listing dragged with synthetic pointer
// input the way a user drags them (onto a folder row, or out of the window),
// then checked: the drag started and ended in the window, what the view
// asked the window system to take out, and whether the sources stayed as
// they were.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/script/op_executor.h"

namespace vorna::ui {

// What the view recorded of the last drag out of the window, copied.
struct DragOutCopy {
    using Item = std::pair<std::string, bool>; // path, whether a folder
    enum class Refusal : std::uint8_t { empty, not_local, missing };
    struct Refused {
        Refusal reason = Refusal::empty;
        std::string path;
    };
    // None: no request; the items handed over or the refusal.
    std::optional<std::variant<std::vector<Item>, Refused>> request;
    std::size_t asked = 0;                     // items the view asked to take out
    std::optional<std::vector<Item>> received; // what a window-system session took; none until one ended
    std::optional<std::string> session_end;    // the session's end, in its debug form
    std::size_t end_count = 0;
};
DragOutCopy copy_drag_out(const ExplorerView& view);

kelv::Task<StepOutcome> run_drag_rows_step(StepCall call);

} // namespace vorna::ui
