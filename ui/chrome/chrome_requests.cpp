// The window's side of its chrome and status bar: it owns the search and the
// switches other parts of the window read too (the search mode, the storage
// view, the sidebar and Info panel toggles), and it carries out what they ask.
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/status_bar.h"
#include "ui/explorer/explorer_view.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/transfers_sheet.h"

namespace vorna::ui {

void ExplorerView::make_chrome(Cx& cx) {
    chrome = cx.app().new_entity<ChromeView>(
        [&](ChromeView::Cx&) { return ChromeView::make(cx.weak_entity(), focus_handle); });
    status_bar = cx.app().new_entity_value(StatusBarView{});
    // Delivered when no update is under way, so the window may update the chrome back.
    chrome_requests[0] = cx.subscribe<ChromeRequest, ChromeView>(
        chrome, [](ExplorerView& view, kelv::Entity<ChromeView>, const ChromeRequest& request, Cx& cx) {
            view.on_chrome_request(request, cx);
        });
    chrome_requests[1] = cx.subscribe<ChromeRequest, StatusBarView>(
        status_bar, [](ExplorerView& view, kelv::Entity<StatusBarView>, const ChromeRequest& request, Cx& cx) {
            view.on_chrome_request(request, cx);
        });
}

void ExplorerView::on_chrome_request(const ChromeRequest& request, Cx& cx) {
    using R = ChromeRequest;
    if (const auto* dispatch_request = std::get_if<R::Dispatch>(&request.value)) {
        // Choosing a mode brings the listing back from the storage view.
        if (std::holds_alternative<core::ScreenCommand::SetViewMode>(dispatch_request->command.value)) {
            storage_view = false;
        }
        dispatch(dispatch_request->command, cx);
    } else if (const auto* menu = std::get_if<R::ContextMenu>(&request.value)) {
        open_context_menu(*this, menu->target, menu->position, cx);
    } else if (const auto* option = std::get_if<R::SearchOption>(&request.value)) {
        select_search_option(option->key, cx);
    } else if (const auto* typed = std::get_if<R::SearchText>(&request.value)) {
        set_search_query(typed->text, cx);
    } else if (std::holds_alternative<R::ClearSearch>(request.value)) {
        close_search(cx);
        // A place that is no folder filters its list with the text.
        dispatch({core::ScreenCommand::SetFilterText{""}}, cx);
    } else if (const auto* refresh = std::get_if<R::RefreshSearchField>(&request.value)) {
        advance_startup_prompts(cx);
        if (refresh->filter) search_state.pending_field_text = refresh->filter;
        if (search_leaves_scope(focused_folder(), search_state)) close_search(cx);
        const std::optional<std::string> text = std::exchange(search_state.pending_field_text, std::nullopt);
        chrome.update(cx, [&](ChromeView& child, ChromeView::Cx& child_cx) {
            child.refresh_search_field(refresh->placeholder, text, child_cx);
        });
        cx.notify();
    } else if (std::holds_alternative<R::Rename>(request.value)) {
        begin_rename(cx);
    } else if (std::holds_alternative<R::OpenTransfers>(request.value)) {
        close_sheet(*this, cx);
        open_sheet(*this, Sheet{sheet::Transfers{}}, cx);
    } else if (std::holds_alternative<R::ToggleSidebar>(request.value)) {
        sidebar_hidden = !sidebar_hidden;
        cx.notify();
    } else if (std::holds_alternative<R::ToggleInfoPanel>(request.value)) {
        info_panel_visible = !info_panel_visible;
        cx.notify();
    } else if (const auto* copy_to = std::get_if<R::CopyTo>(&request.value)) {
        // A copy that asks on a name clash, like a paste.
        dispatch({core::ScreenCommand::TransferItems{.items = screen.tab_snapshot(screen.focused_tab_id()),
                                                     .destination = copy_to->destination,
                                                     .copy = true}},
                 cx);
    } else if (std::holds_alternative<R::ToggleStorageView>(request.value)) {
        storage_view = !storage_view;
        cx.notify();
    }
}

CommandMenu ExplorerView::open_command_menu(const kelv::App& app) const {
    return chrome.read(app).open_menu;
}

std::int32_t ExplorerView::command_bar_width(const kelv::App& app) const {
    return *chrome.read(app).command_bar_cell;
}

CommandMenuInputs ExplorerView::command_menu_inputs() const {
    return {.language = language(),
            .storage_view = storage_view,
            .shared_view = screen.view_state.shared,
            .content_search = content_search,
            .kind_filter = kind_filter};
}

} // namespace vorna::ui
