// The shell's long-lived reactions: tasks on the main thread's executor that
// wait on a channel or a timer and then take one short step: launch requests
// and second-launch messages, the stop decisions, the onboarding gate, the
// resident watch, the scripted run's delayed quit and following the theme.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelv/app/app.h"
#include "kelv/executor/channel.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/launch_requests.h"

namespace vorna::ui {

// A stop request: a termination signal (with its number) or the launcher's exit.
struct StopReason {
    enum class Tag : std::uint32_t { Signal = 0, LauncherExited = 1 };
    Tag tag = Tag::Signal;
    std::int32_t signal = 0;
    bool operator==(const StopReason&) const = default;
};

// The shell's answer to the launcher's exit.
enum class StopDecision : std::uint8_t { Stay, Wait, Quit };

// Stay while sessions are parked, wait while file work runs, else quit.
StopDecision decide_launcher_stop(bool sessions_parked, std::uint64_t pending_work);
std::string stop_reason_text(const StopReason& reason); // "Signal(15)", "LauncherExited"
std::string_view stop_decision_text(StopDecision decision);

void spawn_launch_request_task(kelv::App& app, kelv::UnboundedReceiver<LaunchRequest> requests, ExplorerServices services);
void spawn_message_task(kelv::App& app, kelv::UnboundedReceiver<std::optional<std::string>> messages,
                        ExplorerServices services);
void spawn_stop_task(kelv::App& app, kelv::UnboundedReceiver<StopReason> reasons);
void spawn_onboarding_poll_task(kelv::App& app);
void spawn_onboarding_wait_task(kelv::App& app);
void spawn_resident_watch_task(kelv::App& app);

// One look of the resident watch while no window is open: done without a
// parked session, wait while the search panel runs, else recover the
// parked sessions in a new window.
enum class ResidentWatch : std::uint8_t { Wait, Done, Recover };
ResidentWatch resident_watch_step(bool sessions_parked, bool panel_running);
void spawn_delayed_quit_task(kelv::App& app);
void spawn_theme_follow_task(kelv::App& app);

// True when no file operation, transfer or other guarded work runs.
bool no_pending_work();

} // namespace vorna::ui
