// The tasks that move the updater: each runs its blocking updater call on
// the background executor and comes back to the main thread only to redraw
// or open the update window. All are detached but the progress reading,
// which the download owns.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/update/updater.h"
#include "kelv/app/app.h"
#include "kelv/executor/channel.h"

namespace vorna::ui {

inline constexpr std::chrono::seconds update_check_period{3600};
inline constexpr std::chrono::milliseconds update_idle_poll_interval{100};
inline constexpr std::chrono::seconds update_idle_wait_limit{12};

// Checks in the background; then redraws the window and brings it up when
// the check changed whether an update is required.
void check_for_updates(kelv::App& app, std::shared_ptr<core::Updater> updater, std::uint8_t trigger);
// Reloads the policy in the background; a change of the gate brings the window up.
void refresh_update_policy(kelv::App& app);
// Prepares the offered update with live progress; a prepared update to be
// announced opens the window, and with `install_when_ready` it is installed.
void start_update_download(kelv::App& app, std::shared_ptr<core::Updater> updater, bool install_when_ready);
// Hands the prepared update to the installer; once it took it, the program
// quits as soon as no file work runs. When that does not come within 12 s,
// the program stays and the update is offered again.
void start_update_install(kelv::App& app, std::shared_ptr<core::Updater> updater);

// Redraws the update window once for every batch of waiting messages, until the channel closes.
kelv::Task<void> read_download_progress(kelv::App& app, kelv::UnboundedReceiver<std::uint8_t> progress);
// Calls `f` once no file work runs, looking every 100 ms; true when it did,
// false when work still ran 12 s after the start.
kelv::Task<bool> run_when_idle(kelv::App& app, std::function<void(kelv::App&)> f);

// The hourly round, first at once: policy, then the automatic check and its
// download. It never ends; dropping its task stops it.
kelv::Task<void> periodic_update_task(kelv::App& app);
void spawn_periodic_update_task(kelv::App& app);
// Another instance asks this one to quit: each request quits once no file work runs.
void spawn_quit_request_task(kelv::App& app, kelv::UnboundedReceiver<bool> requests);

} // namespace vorna::ui
