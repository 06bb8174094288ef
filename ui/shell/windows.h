// The program's explorer windows: opening them (the onboarding gate first,
// then the theme and the fixed window options), the registry of open ones,
// and the application globals the shell keeps about windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app/start_settings.h"
#include "kelv/app/app.h"
#include "ui/explorer/explorer_services.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

inline constexpr std::string_view explorer_app_id = "net.quorvantelis.vorna.explorer";

struct ViewEntry {
    kelv::WindowId window;
    kelv::WeakEntity<ExplorerView> view;
};

// Application globals, main thread only.
struct Views {
    std::vector<ViewEntry> entries; // oldest first; closed windows linger until pruned
};
struct DeferredPlacement {
    std::vector<kelv::WindowId> windows; // windows whose saved placement is still to be applied
};
struct GateWait {
    bool requested = false;
    bool waiting = false;
};
struct ScriptWindow {
    kelv::WindowId window;
};

// Opens an explorer window at the start folder (none: the home folder).
// While the content-index onboarding is due and the global search panel
// runs, no window opens (false): the panel leads the user first. Main thread.
bool open_root_window(kelv::App& app, std::optional<std::string> start, const ExplorerServices& services,
                      bool scripted);

void prune_views(kelv::App& app);
// Entries whose window is open and whose view lives, in registry order.
std::vector<ViewEntry> live_views(kelv::App& app);
// The same, in the application's window order.
std::vector<ViewEntry> live_explorer_windows(kelv::App& app);
// Redraws every explorer window's view after the current update: callers
// may be inside an update of one of them (a view's handler restarting the
// index, an answer taken up while drawing), and updates do not nest.
void redraw_explorer_views(kelv::App& app);

// Removes every occurrence of the window from DeferredPlacement, if it exists.
void remove_deferred_placement(kelv::App& app, kelv::WindowId window);

// Starts the panel and the wait for the onboarding to finish. True when the
// gate holds (the panel runs); false when the panel cannot be started, so a
// window opens instead of waiting for a panel that never comes.
bool request_onboarding_gate(kelv::App& app, bool force);

// A window of this size centred on the main display.
kelv::Bounds centred_bounds(kelv::App& app, kelv::Size size);

// The dark flag for a theme choice: "follow the desktop" asks the platform.
bool theme_is_dark(kelv::App& app, core::StartTheme theme);

} // namespace vorna::ui
