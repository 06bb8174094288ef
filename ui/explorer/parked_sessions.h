// Sessions of explorer windows that were closed while the program stays
// alive. The next window continues the oldest one instead of starting afresh.
// The Undo history lives in the process's transfer hub, so a restored window
// can still undo what the closed one did.
#pragma once

#include <optional>
#include <vector>

#include "core/workspace/workspace.h"

namespace kelv {
class App;
}

namespace vorna::ui {

struct ParkedSession {
    core::ExplorerWorkspace workspace;
};

// The application global, oldest first.
struct Parked {
    std::vector<ParkedSession> sessions;

    static void push(kelv::App& app, ParkedSession session);
    static std::optional<ParkedSession> take_first(kelv::App& app);
    static bool has_sessions(kelv::App& app);
    static void clear(kelv::App& app);
};

} // namespace vorna::ui
