// The checks of what lies outside the explorer view: the About window
// ("expect_about", "about_close"), the menus handed to the window system
// ("expect_app_menu"), the key bindings ("expect_app_key"), and how often
// the settings window was asked for ("expect_settings_requests").
#pragma once

#include "ui/script/op_executor.h"

namespace vorna::ui {

kelv::Task<StepOutcome> run_about_close_step(StepCall call);
kelv::Task<StepOutcome> run_expect_about_step(StepCall call);
kelv::Task<StepOutcome> run_expect_app_key_step(StepCall call);
kelv::Task<StepOutcome> run_expect_app_menu_step(StepCall call);
kelv::Task<StepOutcome> run_expect_settings_requests_step(StepCall call);

// The names of the actions bound to exactly this one keystroke, the most
// recently bound first; sequences that only start with it do not count.
std::vector<std::string> actions_bound_to(const kelv::Keymap& keymap, const kelv::Keystroke& keystroke);

} // namespace vorna::ui
