// What every explorer window does when its own window changes: follows the
// desktop's light or dark appearance, checks for updates when the user comes
// back to it (at most every 30 seconds), and stops waiting to re-apply its
// saved placement once it has been activated or minimized. The window that
// carries the scripted-run mark then starts the run.
#pragma once

#include <chrono>

#include "kelv/app/app.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

// Activations closer together than this start one update check.
inline constexpr std::chrono::seconds activation_check_interval{30};

// Called once by application set-up for each explorer window it opens, on
// the main thread, after the window and its view exist.
void wire_explorer_window(kelv::App& app, kelv::WindowId window, const kelv::WeakEntity<ExplorerView>& view,
                          bool scripted);

} // namespace vorna::ui
