#include "ui/shell/background_tasks.h"

#include <chrono>

#include "kelv/window/window.h"
#include "platform/app_env/instance_log.h"
#include "platform/app_env/panel_commands.h"
#include "platform/app_env/shared_stores.h"
#include "platform/app_env/stop_sequence.h"
#include "uikit/palette.h"
#include "uikit/theme.h"
#include "ui/explorer/hub_global.h"
#include "ui/explorer/parked_sessions.h"
#include "ui/shell/instance_requests.h"
#include "ui/shell/last_window.h"
#include "ui/shell/launch.h"
#include "ui/shell/windows.h"
#include "ui/update/update_host.h"

namespace vorna::ui {

using namespace std::chrono_literals;

namespace {

std::size_t parked_count(kelv::App& app) {
    const Parked* parked = app.try_global<Parked>();
    return parked == nullptr ? 0 : parked->sessions.size();
}

void call_window_opener(kelv::App& app) {
    if (const WindowOpener* opener = app.try_global<WindowOpener>(); opener && opener->open) {
        auto open = opener->open;
        open(app, std::nullopt);
    }
}

void spawn_work_done_quit_task(kelv::App& app) {
    app.foreground_executor()
        .spawn([&app]() -> kelv::Task<void> {
            for (;;) {
                co_await app.foreground_executor().timer(100ms);
                if (parked_count(app) > 0) co_return;
                if (!no_pending_work()) continue;
                platform::instance_log("stop LauncherExited work done, quit");
                quit_app(app);
                co_return;
            }
        })
        .detach();
}

} // namespace

bool no_pending_work() { return running_file_operations().load() == 0; }

StopDecision decide_launcher_stop(bool sessions_parked, std::uint64_t pending_work) {
    if (sessions_parked) return StopDecision::Stay;
    if (pending_work > 0) return StopDecision::Wait;
    return StopDecision::Quit;
}

std::string stop_reason_text(const StopReason& reason) {
    if (reason.tag == StopReason::Tag::LauncherExited) return "LauncherExited";
    return "Signal(" + std::to_string(reason.signal) + ")";
}

std::string_view stop_decision_text(StopDecision decision) {
    switch (decision) {
    case StopDecision::Stay: return "Stay";
    case StopDecision::Wait: return "Wait";
    case StopDecision::Quit: break;
    }
    return "Quit";
}

void spawn_launch_request_task(kelv::App& app, kelv::UnboundedReceiver<LaunchRequest> requests, ExplorerServices services) {
    app.foreground_executor()
        .spawn([&app, requests = std::move(requests), services = std::move(services)]() mutable -> kelv::Task<void> {
            for (;;) {
                std::optional<LaunchRequest> request = co_await requests.recv();
                if (!request) co_return;
                handle_instance_request(request->to_message(), services, app);
            }
        })
        .detach();
}

void spawn_message_task(kelv::App& app, kelv::UnboundedReceiver<std::optional<std::string>> messages,
                        ExplorerServices services) {
    app.foreground_executor()
        .spawn([&app, messages = std::move(messages), services = std::move(services)]() mutable -> kelv::Task<void> {
            for (;;) {
                std::optional<std::optional<std::string>> message = co_await messages.recv();
                if (!message) co_return;
                handle_instance_request(std::move(*message), services, app);
            }
        })
        .detach();
}

void spawn_stop_task(kelv::App& app, kelv::UnboundedReceiver<StopReason> reasons) {
    app.foreground_executor()
        .spawn([&app, reasons = std::move(reasons)]() mutable -> kelv::Task<void> {
            for (;;) {
                std::optional<StopReason> reason = co_await reasons.recv();
                if (!reason) co_return;
                if (reason->tag == StopReason::Tag::Signal) {
                    platform::instance_log("stop " + stop_reason_text(*reason) + " quit");
                    quit_app(app);
                    continue;
                }
                const StopDecision decision = decide_launcher_stop(parked_count(app) > 0, running_file_operations().load());
                platform::instance_log("stop " + stop_reason_text(*reason) + " " + std::string(stop_decision_text(decision)));
                switch (decision) {
                case StopDecision::Quit: quit_app(app); break;
                case StopDecision::Wait:
                    platform::stop_done_flag().exchange(true);
                    spawn_work_done_quit_task(app);
                    break;
                case StopDecision::Stay: platform::stop_done_flag().exchange(true); break;
                }
            }
        })
        .detach();
}

void spawn_onboarding_poll_task(kelv::App& app) {
    app.foreground_executor()
        .spawn([&app]() -> kelv::Task<void> {
            for (;;) {
                co_await app.foreground_executor().timer(1s);
                if (!live_explorer_windows(app).empty() && platform::index_onboarding_needed()) {
                    (void)request_onboarding_gate(app, false);
                }
            }
        })
        .detach();
}

void spawn_onboarding_wait_task(kelv::App& app) {
    app.foreground_executor()
        .spawn([&app]() -> kelv::Task<void> {
            for (;;) {
                co_await app.foreground_executor().timer(1s);
                if (platform::index_onboarding_needed()) {
                    for (const ViewEntry& entry : live_views(app)) {
                        if (auto view = entry.view.upgrade()) {
                            Parked::push(app, ParkedSession{view->read(app).screen.workspace});
                        }
                    }
                    for (const ViewEntry& entry : live_explorer_windows(app)) app.close_window(entry.window);
                    continue;
                }
                GateWait& gate = app.global<GateWait>();
                gate.waiting = false;
                if (!app.has_global<WindowOpener>()) co_return;
                const bool requested = std::exchange(gate.requested, false);
                if (!requested) co_return;
                if (const std::size_t parked = parked_count(app); parked > 0) {
                    for (std::size_t i = 0; i < parked && parked_count(app) > 0; ++i) call_window_opener(app);
                } else if (live_explorer_windows(app).empty()) {
                    call_window_opener(app);
                }
                co_return;
            }
        })
        .detach();
}

ResidentWatch resident_watch_step(bool sessions_parked, bool panel_running) {
    if (!sessions_parked) return ResidentWatch::Done;
    return panel_running ? ResidentWatch::Wait : ResidentWatch::Recover;
}

void spawn_resident_watch_task(kelv::App& app) {
    app.foreground_executor()
        .spawn([&app]() -> kelv::Task<void> {
            for (;;) {
                co_await app.foreground_executor().timer(2s);
                if (!app.windows().empty()) co_return;
                // The panel is asked about only while a session waits for it.
                const bool parked = parked_count(app) > 0;
                const ResidentWatch look = resident_watch_step(parked, parked && platform::is_instance_running(false));
                if (look == ResidentWatch::Done) co_return;
                if (look == ResidentWatch::Wait) continue;
                try_create_tray();
                call_window_opener(app);
                if (app.windows().empty()) quit_app(app);
                co_return;
            }
        })
        .detach();
}

void spawn_delayed_quit_task(kelv::App& app) {
    app.foreground_executor()
        .spawn([&app]() -> kelv::Task<void> {
            co_await app.foreground_executor().timer(30s);
            quit_app(app);
        })
        .detach();
}

void spawn_theme_follow_task(kelv::App& app) {
    app.foreground_executor()
        .spawn([&app]() -> kelv::Task<void> {
            core::StartTheme last = theme_from_environment();
            for (;;) {
                co_await app.foreground_executor().timer(1s);
                // settings.json is read off the main thread.
                auto reading = app.background_executor().spawn([] { return theme_from_environment(); });
                const core::StartTheme now = co_await reading;
                if (now == last) continue;
                last = now;
                set_update_theme(app, static_cast<std::uint8_t>(now));
                const uikit::Palette palette = uikit::Palette::for_mode(theme_is_dark(app, now));
                uikit::install_theme_from_palette(palette, app);
                for (const ViewEntry& entry : live_views(app)) {
                    if (auto view = entry.view.upgrade()) {
                        view->update(app, [&](ExplorerView& v, ExplorerView::Cx& cx) {
                            v.palette = palette;
                            cx.notify();
                        });
                    }
                }
                for (kelv::WindowId window : app.windows()) {
                    if (kelv::Window* w = app.window(window)) w->refresh();
                }
            }
        })
        .detach();
}

} // namespace vorna::ui
