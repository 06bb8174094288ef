// The window's side of its chrome and status bar: it owns the search and the
// switches other parts of the window read too (the search mode, the storage
// view, the sidebar and Info panel toggles), and it carries out what they ask.
#include "ui/chrome/chrome_requests.h"

#include "ui/chrome/chrome_view.h"
#include "ui/chrome/status_bar.h"
#include "ui/explorer/action_handlers.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/keyboard.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/menus/open_menus.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/transfers_sheet.h"

namespace vorna::ui {

void make_chrome(ExplorerView& view, ExplorerView::Cx& cx) {
    view.chrome = cx.app().new_entity<ChromeView>(
        [&](ChromeView::Cx&) { return ChromeView::make(cx.weak_entity(), view.focus_handle); });
    view.status_bar = cx.app().new_entity_value(StatusBarView{});
    // Delivered when no update is under way, so the window may update the chrome back.
    view.chrome_requests[0] = cx.subscribe<ChromeRequest, ChromeView>(
        view.chrome, [](ExplorerView& view, kelv::Entity<ChromeView>, const ChromeRequest& request, ExplorerView::Cx& cx) {
            on_chrome_request(view, request, cx);
        });
    view.chrome_requests[1] = cx.subscribe<ChromeRequest, StatusBarView>(
        view.status_bar, [](ExplorerView& view, kelv::Entity<StatusBarView>, const ChromeRequest& request, ExplorerView::Cx& cx) {
            on_chrome_request(view, request, cx);
        });
}

void on_chrome_request(ExplorerView& view, const ChromeRequest& request, ExplorerView::Cx& cx) {
    using R = ChromeRequest;
    if (const auto* dispatch_request = std::get_if<R::Dispatch>(&request.value)) {
        view.dispatch(dispatch_request->command, cx);
    } else if (const auto* action = std::get_if<R::RunAction>(&request.value)) {
        run_context_command(view, action->command, focused_target(view), cx);
    } else if (const auto* menu = std::get_if<R::ContextMenu>(&request.value)) {
        open_context_menu(view, menu->target, menu->position, cx);
    } else if (const auto* option = std::get_if<R::SearchOption>(&request.value)) {
        select_search_option(view, option->key, cx);
    } else if (const auto* typed = std::get_if<R::SearchText>(&request.value)) {
        set_search_query(view, typed->text, cx);
    } else if (std::holds_alternative<R::ClearSearch>(request.value)) {
        close_search(view, cx);
        // A place that is no folder filters its list with the text.
        view.dispatch({core::ScreenCommand::SetFilterText{""}}, cx);
    } else if (const auto* refresh = std::get_if<R::RefreshSearchField>(&request.value)) {
        advance_startup_prompts(view, cx);
        if (refresh->filter) view.search_state.pending_field_text = refresh->filter;
        if (search_leaves_scope(view.focused_folder(), view.search_state)) close_search(view, cx);
        const std::optional<std::string> text = std::exchange(view.search_state.pending_field_text, std::nullopt);
        view.chrome.update(cx, [&](ChromeView& child, ChromeView::Cx& child_cx) {
            child.refresh_search_field(refresh->placeholder, text, child_cx);
        });
        cx.notify();
    } else if (std::holds_alternative<R::Rename>(request.value)) {
        begin_rename(view, cx);
    } else if (std::holds_alternative<R::OpenTransfers>(request.value)) {
        close_sheet(view, cx);
        open_sheet(view, Sheet{sheet::Transfers{}}, cx);
    } else if (std::holds_alternative<R::ToggleSidebar>(request.value)) {
        view.sidebar_hidden = !view.sidebar_hidden;
        cx.notify();
    } else if (std::holds_alternative<R::ToggleInfoPanel>(request.value)) {
        view.info_panel_visible = !view.info_panel_visible;
        cx.notify();
    } else if (const auto* copy_to = std::get_if<R::CopyTo>(&request.value)) {
        // A copy that asks on a name clash, like a paste.
        view.dispatch({core::ScreenCommand::TransferItems{.items = view.screen.tab_snapshot(view.screen.focused_tab_id()),
                                                     .destination = copy_to->destination,
                                                     .copy = true}},
                 cx);
    } else if (std::holds_alternative<R::ToggleStorageView>(request.value)) {
        view.storage_view = !view.storage_view;
        cx.notify();
    }
}

CommandMenu open_command_menu(const ExplorerView& view, const kelv::App& app) {
    return view.chrome.read(app).open_menu;
}

std::int32_t command_bar_width(const ExplorerView& view, const kelv::App& app) {
    return *view.chrome.read(app).command_bar_cell;
}

CommandMenuInputs command_menu_inputs(const ExplorerView& view) {
    return {.language = view.language(),
            .storage_view = view.storage_view,
            .shared_view = view.screen.view_state.shared,
            .content_search = view.content_search,
            .kind_filter = view.kind_filter};
}

} // namespace vorna::ui
