// The slow parts of the update window's tasks, run on the background
// executor: each works on the shared updater, lets go of it when done, and
// returns one value to the task's continuation on the main thread. They
// never touch the user interface.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "core/update/updater.h"
#include "kelv/executor/channel.h"

namespace vorna::ui {

// Whether the required-update test changed while the policy loaded.
bool refresh_update_policy_step(std::shared_ptr<core::Updater> updater);
// Whether the required-update test answers otherwise after the check than before it.
bool check_updates_step(std::shared_ptr<core::Updater> updater, std::uint8_t trigger);
// Installs the prepared update once no file work of any window runs.
std::expected<bool, std::string> install_update_step(std::shared_ptr<core::Updater> updater);
// Prepares the offered update, sending each progress percentage on the
// channel, whose sender goes when the download ends; the download's outcome
// (0 nothing more to do, 1 announce now, 2 kept for the next start; 0 when it failed).
std::uint32_t update_download_step(std::shared_ptr<core::Updater> updater, kelv::UnboundedSender<std::uint8_t> progress);

// The hourly step's answer, one word: bits 0-7 whether the policy load
// changed the required-update test, bits 8-15 whether an update is required,
// bits 16-23 whether the automatic check found an update to fetch.
struct PeriodicAnswer {
    bool gate_changed = false;
    bool required = false;
    bool fetch = false;
    bool operator==(const PeriodicAnswer&) const = default;
};
std::uint32_t pack_periodic_answer(PeriodicAnswer answer);
PeriodicAnswer unpack_periodic_answer(std::uint32_t word);
// Reloads the policy; unless an update is required and while the
// preferences allow it, checks with the automatic trigger.
std::uint32_t update_periodic_step(std::shared_ptr<core::Updater> updater);

} // namespace vorna::ui
