// The update harness of scripted runs: a locally signed feed and package
// served from a loopback web server, the updater pointed at it, checks,
// downloads and policy loads, the update preferences, the update window
// opened and closed, and the updater's state and the window's texts
// compared with what the scenario expects. Only a development build lets
// the updater take test endpoints.
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "update_fixture", "update_open", "update_close", "update_check",
// "update_download", "update_policy", "update_prefs", "update_reset" and
// "expect_update", by the step's op name.
kelv::Task<StepOutcome> run_update_step(StepCall call);

} // namespace vorna::ui
