// Application setup: what turns the bare application into the file manager
// once the platform's loop runs: the application actions and their handlers,
// the window-closed rule, the menus, the first window, and the tasks that
// carry launch requests, second-launch messages and stop requests.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/app/start_settings.h"
#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "kelv/executor/channel.h"
#include "platform/app_env/stop_sequence.h"
#include "platform/update/updater.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/launch_requests.h"
#include "ui/shell/content_indexing.h"

namespace vorna::ui {

// What start-up hands to setup.
struct AppRunContext {
    std::optional<LaunchRequest> initial_request;
    std::optional<std::string> start_location;
    ExplorerServices services;
    kelv::UnboundedReceiver<LaunchRequest> launch_requests;
    kelv::UnboundedReceiver<std::optional<std::string>> messages; // closed when no listener runs
    kelv::UnboundedReceiver<bool> quit_requests;                    // the updater's quit notifier
    std::optional<platform::LauncherLifeline> lifeline;
    core::StartTheme theme = core::StartTheme::follow_desktop;
    core::UiLanguage language = core::UiLanguage::Korean;
    std::shared_ptr<ContentIndexing> content_indexing; // stopped by start-up once the loop ends
    std::shared_ptr<platform::Updater> updater;          // made before the first window
};

// Registers the eight application actions by name.
void register_app_actions(kelv::App& app);

// Run once by the platform's loop, on the main thread.
void setup_application(kelv::App& app, std::shared_ptr<AppRunContext> context);

// The Settings request: asks the search panel (starting it when needed) off
// the main thread; a failure shows a message in the first explorer window,
// or in a message window when none is open.
void open_settings(kelv::App& app);

} // namespace vorna::ui
