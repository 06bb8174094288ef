// Every key that reaches an explorer window arrives at one listener on the
// window's root. It decides in a fixed order who gets the key: a focused text
// field, the open sheet, and finally the listing, whose keys first pass
// through the user's shortcuts; what no shortcut claims goes to the reducer
// as a key press. Shortcut actions that need the window (focusing a field,
// Quick Look, the tag editor) are noted and run at the end of the key event.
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
#include "ui/explorer/app_actions.h"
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
        // The text field owns the key; Escape leaves the search field.
        if (key == "escape" && bars.search_focused) view.focus_handle.focus(window);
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

void handle_listing_key(ExplorerView& view, const kelv::Keystroke& keystroke, kelv::Window& window,
                        ExplorerView::Cx& cx) {
    const std::string& key = keystroke.key;
    const kelv::Modifiers& held = keystroke.modifiers;
    const auto tab_view = view.screen.views.find(view.screen.focused_tab_id());
    const bool renaming_inline = tab_view != view.screen.views.end() && tab_view->second.rename.has_value();

    if (!renaming_inline) {
        const std::optional<core::KeyCombination> combination = combination_of(keystroke);
        if (combination && combination->cmd && combination->alt && !combination->shift && combination->key == "l") {
            view.sidebar_hidden = !view.sidebar_hidden;
            cx.notify();
            return;
        }
        if (combination) {
            const core::ShortcutAction action = core::action_for_combination(view.shortcuts, *combination);
            if (action != core::ShortcutAction::none && perform_shortcut(view, action, cx)) return;
        }
        const bool plain_menu_key = combination && combination->key == "menu" && !combination->cmd &&
                                    !combination->alt && !combination->shift;
        const bool shift_f10 = combination && combination->key == "f10" && combination->shift && !combination->cmd &&
                               !combination->alt;
        if (plain_menu_key || shift_f10) {
            open_context_menu_from_keyboard(view, window, cx);
            return;
        }
        if (key == "f2" && !held.any()) {
            begin_rename(view, cx);
            return;
        }
    }

    if (held.control && key == "r") {
        view.dispatch({core::ScreenCommand::Refresh{}}, cx);
        return;
    }
    if (held.control && key == "." && held.shift) {
        view.dispatch({core::ScreenCommand::ToggleHidden{}}, cx);
        return;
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

bool perform_shortcut(ExplorerView& view, core::ShortcutAction action, ExplorerView::Cx& cx) {
    using core::ShortcutAction;
    using core::ScreenCommand;
    const bool has_selection = !view.screen.active_tab_snapshot().empty();
    switch (action) {
    case ShortcutAction::newWindow:
        if (auto* opener = cx.app().try_global<WindowOpener>(); opener && opener->open) {
            auto open = opener->open; // the call may open windows and change globals
            open(cx.app(), view.focused_folder());
        }
        break;
    case ShortcutAction::newTab:
        view.dispatch({ScreenCommand::NewTab{}}, cx);
        break;
    case ShortcutAction::closeTab: {
        const std::uint64_t pane = view.screen.workspace.active_pane;
        view.dispatch({ScreenCommand::CloseTab{.pane = pane, .tab = view.screen.workspace.panes[pane].active}}, cx);
        break;
    }
    case ShortcutAction::back:
        view.dispatch({ScreenCommand::GoBack{}}, cx);
        break;
    case ShortcutAction::forward:
        view.dispatch({ScreenCommand::GoForward{}}, cx);
        break;
    case ShortcutAction::up:
        view.dispatch({ScreenCommand::GoUp{}}, cx);
        break;
    case ShortcutAction::address:
        view.deferred_focus[static_cast<std::size_t>(DeferredRequest::address)] = true;
        break;
    case ShortcutAction::search:
        view.deferred_focus[static_cast<std::size_t>(DeferredRequest::search)] = true;
        break;
    case ShortcutAction::refresh:
        view.dispatch({ScreenCommand::Refresh{}}, cx);
        break;
    case ShortcutAction::open:
        if (!has_selection) return false;
        view.dispatch({ScreenCommand::KeyPressed{.time = core::now_unix_secs(), .key = core::NamedKey::enter}}, cx);
        break;
    case ShortcutAction::preview:
        if (!has_selection) return false;
        view.deferred_focus[static_cast<std::size_t>(DeferredRequest::quick_look)] = true;
        break;
    case ShortcutAction::rename:
        if (!has_selection) return false;
        begin_rename(view, cx);
        break;
    case ShortcutAction::cut:
        view.dispatch({ScreenCommand::Cut{}}, cx);
        break;
    case ShortcutAction::copy:
        view.dispatch({ScreenCommand::Copy{}}, cx);
        break;
    case ShortcutAction::paste:
        view.dispatch({ScreenCommand::Paste{}}, cx);
        break;
    case ShortcutAction::moveHere:
        move_here(view, cx);
        break;
    case ShortcutAction::selectAll:
        view.dispatch({ScreenCommand::KeyPressed{.time = core::now_unix_secs(), .key = U'a', .control = true}}, cx);
        break;
    case ShortcutAction::newFolder:
        if (view.focused_folder()) open_sheet(view, Sheet{sheet::NewFolder{}}, cx);
        break;
    case ShortcutAction::trash:
        view.dispatch({ScreenCommand::DeleteSelection{}}, cx);
        break;
    case ShortcutAction::undoTrash:
        view.dispatch({ScreenCommand::Undo{}}, cx);
        break;
    case ShortcutAction::addTags:
        view.deferred_focus[static_cast<std::size_t>(DeferredRequest::tag_editor)] = true;
        break;
    default:
        return false; // the application's own actions are not the view's
    }
    cx.notify();
    return true;
}

void dispatch_app_command(ExplorerView& view, std::string_view id, kelv::Window& window, ExplorerView::Cx& cx) {
    using core::ShortcutAction;
    const ShortcutAction action = core::shortcut_action_from_name(id);
    switch (action) {
    case ShortcutAction::none: return;
    case ShortcutAction::globalSearch:
        // Starting the panel watches it for a moment: off the main thread.
        cx.spawn([weak = cx.weak_entity()](kelv::AsyncApp& app) -> kelv::Task<void> {
              auto launch = app.background().spawn([] { return platform::launch_panel_process(); });
              auto started = co_await launch;
              if (started) co_return;
              weak.update(app.app(), [&](ExplorerView& view, ExplorerView::Cx& cx) {
                  show_message(view, std::string(core::ui_text(view.language(), core::text::cannot_open_global_search)),
                               core::error_text(view.language(), started.error().error), cx);
              });
          }).detach();
        return;
    case ShortcutAction::about: cx.app().dispatch_global_action(actions::About{}); return;
    case ShortcutAction::settings: cx.app().dispatch_global_action(actions::Settings{}); return;
    case ShortcutAction::checkUpdates: cx.app().dispatch_global_action(actions::CheckUpdates{}); return;
    default: break;
    }
    (void)perform_shortcut(view, action, cx);
    run_deferred_requests(view, window, cx);
}

void run_deferred_requests(ExplorerView& view, kelv::Window& window, ExplorerView::Cx& cx) {
    const std::array<bool, 4> requests = std::exchange(view.deferred_focus, {});
    if (requests[static_cast<std::size_t>(DeferredRequest::address)]) {
        view.chrome.update(cx, [&](ChromeView& child, ChromeView::Cx& child_cx) {
            child.edit_address(view.focused_folder(), window, child_cx);
        });
    }
    if (requests[static_cast<std::size_t>(DeferredRequest::search)]) {
        view.chrome.update(cx, [&](ChromeView& child, ChromeView::Cx&) { child.focus_search_field(window); });
    }
    if (requests[static_cast<std::size_t>(DeferredRequest::quick_look)]) open_quick_look(view, cx);
    if (requests[static_cast<std::size_t>(DeferredRequest::tag_editor)]) open_tag_editor(view, cx);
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
