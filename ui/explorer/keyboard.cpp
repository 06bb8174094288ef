// Every key that reaches an explorer window arrives at one listener on the
// window's root. It decides in a fixed order who gets the key: a focused text
// field, the open sheet, and finally the listing, whose keys first pass
// through the user's shortcuts and the fixed keys (both read the action
// table); what no action claims goes to the reducer as a key press. Focusing
// the address or the search field and opening the context menu need the
// window: those actions are noted and run at the end of the key event.
#include <chrono>

#include "base/utf8.h"
#include "core/explorer_util/wall_clock.h"
#include "core/path/path.h"
#include "core/shortcuts/key_combination.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "platform/app_env/panel_commands.h"
#include "ui/chrome/chrome_view.h"
#include "ui/explorer/action_handlers.h"
#include "ui/explorer/archive_browser.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/keyboard.h"
#include "ui/explorer/tag_actions.h"
#include "ui/listing/listing_requests.h"
#include "ui/menus/open_menus.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/archive_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/quick_look_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/update/update_host.h"

namespace vorna::ui {

namespace {

bool is_control_character(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// The focused-address action's key, when it is one that types no text.
bool is_address_key(const ExplorerView& view, const kelv::Keystroke& keystroke) {
    const std::optional<core::KeyCombination> combination = combination_of(keystroke);
    // A key that types text is the field's, whatever it is bound to.
    return combination && (combination->cmd || combination->alt) &&
           core::action_for_combination(view.shortcuts, *combination) == core::ActionId::FocusAddress;
}

} // namespace

std::optional<core::KeyCombination> combination_of(const kelv::Keystroke& keystroke) {
    const kelv::Modifiers& m = keystroke.modifiers;
    return core::KeyCombination::from_keystroke(keystroke.key, m.control, m.alt, m.shift);
}

std::optional<core::ScreenKey> listing_key(const kelv::Keystroke& keystroke) {
    const std::optional<core::NamedKey> named = core::named_key_from_name(keystroke.key);
    if (keystroke.modifiers.control) {
        if (named) return *named;
        return std::nullopt;
    }
    if (named) return *named;
    if (keystroke.modifiers.alt || !keystroke.key_char || keystroke.key_char->empty()) return std::nullopt;
    char32_t c = 0;
    base::decode_utf8(*keystroke.key_char, 0, c);
    if (is_control_character(c)) return std::nullopt;
    return c;
}

void on_key_down(ExplorerView& view, const kelv::KeyDownEvent& event, kelv::Window& window, ExplorerView::Cx& cx) {
    // While this build is too old to use, the update gate covers the window
    // and its keys do nothing.
    if (is_update_required(cx.app())) return;
    const kelv::Keystroke& keystroke = event.keystroke;
    const std::string& key = keystroke.key;

    const ChromeView& bars = view.chrome.read(cx.app());
    if (bars.text_field_focused() && !view.focus_handle.is_focused(window)) {
        // The text field owns the key; Escape leaves the search field, and
        // the address key goes from there to the address.
        if (key == "escape" && bars.search_focused) view.focus_handle.focus(window);
        if (bars.search_focused && is_address_key(view, keystroke)) (void)invoke_action(view, core::ActionId::FocusAddress, cx);
    } else if (view.menus->context_menu) {
        on_context_menu_key(view, keystroke, window, cx);
    } else if (view.sheet) {
        if (key == "escape") {
            close_sheet(view, cx);
        } else if (view.sheet->is<sheet::Archive>()) {
            archive_sheet_key(view, key, cx);
        } else if (key == "space" && view.sheet->space_closes()) {
            close_sheet(view, cx);
        } else if (key == "enter" && view.sheet->enter_confirms()) {
            confirm_sheet(view, cx);
        }
    } else if (!(search_shown(view, cx.app()) && search_key(view, keystroke, cx))) {
        handle_listing_key(view, keystroke, window, cx);
    }
    run_deferred_requests(view, window, cx);
}

void handle_listing_key(ExplorerView& view, const kelv::Keystroke& keystroke, kelv::Window&, ExplorerView::Cx& cx) {
    const kelv::Modifiers& held = keystroke.modifiers;
    const auto tab_view = view.screen.views.find(view.screen.focused_tab_id());
    const bool renaming_inline = tab_view != view.screen.views.end() && tab_view->second.rename.has_value();

    if (const std::optional<core::KeyCombination> combination = combination_of(keystroke)) {
        // The user's shortcuts first; a key whose action cannot run now goes on to the listing.
        if (!renaming_inline) {
            const std::optional<core::ActionId> stored = core::action_for_combination(view.shortcuts, *combination);
            if (stored && invoke_action(view, *stored, cx)) return;
        }
        // Super and Function are no part of a combination, but a key of exact modifiers does not allow them.
        const bool unshown_held = held.platform || held.function;
        if (const std::optional<core::ActionId> fixed =
                core::fixed_key_action(*combination, renaming_inline, unshown_held)) {
            run_context_command(view, *fixed, focused_target(view), cx);
            cx.notify();
            return;
        }
    }
    if (!renaming_inline && move_in_grid(view, keystroke, cx)) {
        scroll_to_cursor_row(view, cx);
        return;
    }
    const std::optional<core::ScreenKey> value = listing_key(keystroke);
    if (!value) return;
    view.dispatch({core::ScreenCommand::KeyPressed{.time = core::now_unix_secs(),
                                                   .key = *value,
                                                   .shift = held.shift,
                                                   .control = held.control,
                                                   .alt = held.alt,
                                                   .page = listing_page(view)}},
                  cx);
    scroll_to_cursor_row(view, cx);
}

void dispatch_app_command(ExplorerView& view, std::string_view id, kelv::Window& window, ExplorerView::Cx& cx) {
    const core::ActionRow* row = core::action_by_key_name(id);
    if (row == nullptr) return;
    (void)invoke_action(view, row->id, cx);
    run_deferred_requests(view, window, cx);
}

void run_deferred_requests(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
    const std::array<bool, 3> requests = std::exchange(view.deferred_focus, {});
    if (requests[static_cast<std::size_t>(DeferredRequest::address)]) {
        view.chrome.update(cx, [&](ChromeView& child, ChromeView::Cx& child_cx) {
            child.edit_address(view.focused_folder(), window, child_cx);
        });
    }
    if (requests[static_cast<std::size_t>(DeferredRequest::search)]) {
        view.chrome.update(cx, [&](ChromeView& child, ChromeView::Cx&) { child.focus_search_field(window); });
    }
    if (requests[static_cast<std::size_t>(DeferredRequest::context_menu)]) open_context_menu_from_keyboard(view, window, cx);
}

void begin_rename(ExplorerView& view, ExplorerView::Cx& cx) {
    std::vector<std::string> paths = view.screen.active_tab_snapshot();
    if (paths.empty() || !view.focused_folder()) return;
    for (const std::string& path : paths) {
        // A file-system root has no name to change.
        if (core::path_root_len(path) == path.size()) return;
    }
    bool folder = false;
    if (paths.size() == 1) {
        for (const core::Entry& entry : view.selected_entries()) {
            if (entry.path == paths.front()) folder = !entry.is_file;
        }
    }
    open_sheet(view, Sheet{sheet::Rename{std::move(paths), folder}}, cx);
}

void open_quick_look(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::vector<core::Entry> selected = view.selected_entries();
    if (selected.empty()) return;
    sheet::QuickLook::show(view, selected.front(), cx);
}

void scroll_to_cursor_row(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::uint64_t tab = view.screen.focused_tab_id();
    if (!view.screen.view_is_current(tab)) return;
    const auto found = view.screen.views.find(tab);
    if (found == view.screen.views.end()) return;
    const core::View& listing = found->second.view;
    // The cursor's position counts entries only; the list counts group headers too.
    if (std::optional<std::size_t> row = listing.cursor_row_index())
        reveal_listing_row(view, listing.row_of_position(*row), cx);
}

} // namespace vorna::ui
