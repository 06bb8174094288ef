// The shell's side of the self-update: the Updates global, the one update
// window (opening, raising, redrawing, forgetting it) and the update gate's
// test. Everything here runs on the main thread; the updater's blocking
// calls go through the tasks of update_tasks.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "core/text/ui_language.h"
#include "core/update/updater.h"
#include "kelv/app/app.h"
#include "platform/update/loopback_feed_server.h"

namespace vorna::ui {

struct UpdateWindow;

inline constexpr std::string_view update_app_id = "net.quorvantelis.vorna.update";
// The reason given to a check, as the updater takes it; none runs no check.
inline constexpr std::uint8_t no_update_check = 255;

// Application global of the updater's user interface.
struct Updates {
    std::shared_ptr<core::Updater> updater;
    std::function<void(kelv::App&)> quit;
    struct WindowRecord {
        kelv::WindowId window;
        kelv::WeakEntity<UpdateWindow> view;
    };
    std::optional<WindowRecord> window;
    std::uint8_t theme = 2; // 0 light, 1 dark, 2 the window's appearance
    core::UiLanguage language = core::UiLanguage::Korean;
    // When a window's activation last started an update check (the main
    // thread's monotonic clock).
    std::optional<kelv::Instant> last_activation_check;
    // Scripted runs only: the update harness's loopback feed server, from
    // its first fixture until its reset.
    std::shared_ptr<platform::LoopbackFeedServer> harness_feed;
};

// The running build is below the one the known policy demands. False without Updates.
bool is_update_required(kelv::App& app);
// Raises the open update window (clearing its announcement unless this call
// announces) or opens one; then checks with the trigger unless it is none.
void open_update_window(kelv::App& app, bool announce, std::uint8_t trigger);
// The window manager's close of the update window: refused while the update
// downloads or installs; under the update gate the program quits with it.
bool update_window_should_close(kelv::App& app);
// Opens the window with the required trigger when the gate holds.
void open_update_window_if_required(kelv::App& app);
// After an install that was rolled back or could not be, the window says so
// once: the outcome's record is taken at start and not seen again.
void open_update_window_after_failed_install(kelv::App& app);
// Redraws the update window's view while it lives.
void refresh_update_window(kelv::App& app);
// Asks every open window to draw again, after the updater changed.
void redraw_all_windows(kelv::App& app);
// A new theme choice for new update windows and the open one.
void set_update_theme(kelv::App& app, std::uint8_t theme);
// The application's quit of Updates (the platform's without the global).
void quit_for_update(kelv::App& app);
// Forgets the update window and answers its handle; the caller closes it.
std::optional<kelv::WindowId> take_update_window(kelv::App& app);

} // namespace vorna::ui
