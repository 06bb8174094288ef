// Every key that reaches an explorer window: who gets it (a focused text
// field, an open menu, the sheet, the search, the listing), the user's
// shortcuts, and how a keystroke reads for them and for the listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/screen/screen_command.h"
#include "core/shortcuts/key_combination.h"
#include "kelv/platform/keystroke.h"
#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

// The requests an action leaves for the end of its key event: they need the window.
enum class DeferredRequest : std::uint8_t { address = 0, search = 1, context_menu = 2 };

// The keystroke as the shortcuts compare it (Control counts as cmd); none
// for Escape and the bare modifier keys.
std::optional<core::KeyCombination> combination_of(const kelv::Keystroke& keystroke);

// The key the reducer gets for a listing key: a named key (also with
// Control), or the typed character when neither Control nor Alt is held and
// it is not a control character; none otherwise.
std::optional<core::ScreenKey> listing_key(const kelv::Keystroke& keystroke);

void on_key_down(ExplorerView& view, const kelv::KeyDownEvent& event, kelv::Window& window, ExplorerView::Cx& cx);
void handle_listing_key(ExplorerView& view, const kelv::Keystroke& keystroke, kelv::Window& window,
                        ExplorerView::Cx& cx);
// The application menu's item of a stored shortcut name ("newTab"): its
// action runs as its key would.
void dispatch_app_command(ExplorerView& view, std::string_view id, kelv::Window& window, ExplorerView::Cx& cx);
void run_deferred_requests(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx);
void begin_rename(ExplorerView& view, ExplorerView::Cx& cx);
void open_quick_look(ExplorerView& view, ExplorerView::Cx& cx);
void scroll_to_cursor_row(ExplorerView& view, ExplorerView::Cx& cx);

} // namespace vorna::ui
