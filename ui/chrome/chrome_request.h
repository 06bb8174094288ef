// What the window's chrome and status bar ask of the window: one request
// type, emitted by the child views and answered by the window once their own
// update is over (ui/chrome/chrome_requests.cpp).
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/menus/context_command.h"
#include "core/screen/screen.h"
#include "kelv/geometry/geometry.h"
#include "ui/menus/context_menu.h"

namespace vorna::ui {

// What the chrome and the status bar ask of their window.
struct ChromeRequest {
    // A command for the reducer: history, tabs, crumbs, the command bar's
    // clipboard commands, the address bar's ancestors, the status bar's tile size.
    struct Dispatch {
        core::ScreenCommand command;
    };
    // An action of the command bar's menus or the status bar, for the focused pane.
    struct RunAction {
        core::ContextCommand command;
    };
    struct ContextMenu {
        ContextMenuTarget target;
        kelv::Point position;
    };
    // A search-mode entry ("scope:…" or "kind:…").
    struct SearchOption {
        std::string key;
    };
    // The search field's new text.
    struct SearchText {
        std::string text;
    };
    struct ClearSearch {};
    // The search field fell out of step with the focused pane: the window
    // settles its search, then hands the field its text. `filter` is the
    // focused tab's filter when the field should show it.
    struct RefreshSearchField {
        std::string placeholder;
        std::optional<std::string> filter;
    };
    struct Rename {};
    // The status bar's transfer item: the Transfers sheet in place of any other.
    struct OpenTransfers {};
    struct ToggleSidebar {};
    struct ToggleInfoPanel {};
    // The command bar's Copy to: the focused tab's selection into `destination`.
    struct CopyTo {
        std::string destination;
    };
    struct ToggleStorageView {};
    std::variant<Dispatch, RunAction, ContextMenu, SearchOption, SearchText, ClearSearch, RefreshSearchField, Rename,
                 OpenTransfers, ToggleSidebar, ToggleInfoPanel, CopyTo, ToggleStorageView>
        value;
};

} // namespace vorna::ui
