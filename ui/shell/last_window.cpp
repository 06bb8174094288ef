#include "ui/shell/last_window.h"

#include <cstdio>
#include <cstdlib>

#include "base/utf8.h"
#include "platform/app_env/panel_commands.h"
#include "ui/explorer/parked_sessions.h"
#include "ui/shell/background_tasks.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

bool quit_on_close(std::optional<std::string_view> setting, bool scripted) {
    if (!setting) return scripted;
    if (setting->empty()) return false;
    return *setting != "0";
}

bool last_close_quits(bool forced, bool panel_running, bool sessions_parked) {
    return forced || !panel_running || !sessions_parked;
}

void quit_app(kelv::App& app) { app.quit(); }

void try_create_tray() {
    std::fputs("트레이를 만들 수 없음: 이 빌드에는 트레이가 없음(linux-tray 기능)\n", stderr);
}

void last_window_closed(kelv::App& app, kelv::WindowId closed) {
    remove_deferred_placement(app, closed);
    prune_views(app);
    if (!app.windows().empty()) return;

    const bool scripted = std::getenv("VORNA_UI_SCRIPT") != nullptr;
    std::optional<std::string_view> setting;
    if (const char* value = std::getenv("VORNA_QUIT_ON_CLOSE"); value != nullptr && base::is_valid_utf8(value)) {
        setting = value;
    }
    const bool quit = quit_on_close(setting, scripted);
    const bool panel_runs = platform::is_instance_running(false);
    if (!quit && !panel_runs) try_create_tray();
    if (!last_close_quits(quit, panel_runs, Parked::has_sessions(app))) {
        spawn_resident_watch_task(app);
        return;
    }
    if (scripted) {
        spawn_delayed_quit_task(app);
        return;
    }
    quit_app(app);
}

} // namespace vorna::ui
