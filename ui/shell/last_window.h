// What happens when windows close and the program quits: the last-window
// rule (quit, quit later in a scripted run, or stay while the search panel
// works on parked sessions), the tray attempt and the quit itself.
#pragma once

#include <optional>
#include <string_view>

#include "kelv/app/app.h"

namespace vorna::ui {

// VORNA_QUIT_ON_CLOSE: absent (or, in a scripted run, absent counts as "1")
// is off; the empty value and "0" are off; any other value is on.
bool quit_on_close(std::optional<std::string_view> setting, bool scripted);

// Closing the last window ends the program when quitting on close is
// forced, the search panel is not running or no session is parked;
// otherwise the program stays and keeps the parked sessions.
bool last_close_quits(bool forced, bool panel_running, bool sessions_parked);

// The window-closed observer: keeps the window globals in step and, after
// the last window, decides whether the program ends.
void last_window_closed(kelv::App& app, kelv::WindowId closed);

// Asks the platform to quit; the quit observers run before the loop ends.
void quit_app(kelv::App& app);

// This system has no tray: builds the tray menu, then reports on standard
// error that the tray is missing. The outcome changes nothing.
void try_create_tray();

} // namespace vorna::ui
