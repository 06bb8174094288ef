// The session and window-lifecycle ops: a round trip of parking the view's
// session and taking it back as a new window does, and the last-window
// decision with the resident watch's answers. The panel ops of development
// builds are refused.
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "session_roundtrip", "last_close_policy", and the refused "panel_kill",
// "panel_spawn", "panel_check", "panel_watch_live", "recover_without_tray";
// not_mine for any other name.
StepOutcome session_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx);

} // namespace vorna::ui
