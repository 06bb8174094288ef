// The slow parts of the update window's three tasks, run on the background
// executor: each works on the shared updater, lets go of it when done, and
// returns one value to the task's continuation on the main thread. They
// never touch the user interface.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "core/update/updater.h"

namespace vorna::ui {

// Whether the required-update test changed while the policy loaded.
bool refresh_update_policy_step(std::shared_ptr<core::Updater> updater);
// Whether the required-update test answers otherwise after the check than before it.
bool check_updates_step(std::shared_ptr<core::Updater> updater, std::uint8_t trigger);
// Installs the prepared update once no file work of any window runs.
std::expected<bool, std::string> install_update_step(std::shared_ptr<core::Updater> updater);

} // namespace vorna::ui
