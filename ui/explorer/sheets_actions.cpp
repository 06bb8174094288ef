// Opening, confirming and closing the window's one sheet: the same steps
// for every kind; what differs is the kind's own (ui/sheets/sheet.h). The
// side effects happen here, never while the sheet is drawn: opening makes
// and focuses its fields; closing hands focus back to the listing, and a
// message that waited behind the sheet opens once the current update is over.
#include "kelv/window/window.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/messages.h"
#include "ui/explorer/remote_connect.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/connect_server_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/network_sheet.h"
#include "ui/sheets/sheet_fields.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

void open_sheet(ExplorerView& view, Sheet new_sheet, ExplorerView::Cx& cx) {
    if (!new_sheet.on_open(view, cx)) return;
    // A remote sheet that gives way drops what it waits for; Connect to
    // Server opened again over itself keeps its attempt.
    if (view.sheet && (view.sheet->is<sheet::NetworkComputers>() ||
                       (view.sheet->is<sheet::ConnectToServer>() && !new_sheet.is<sheet::ConnectToServer>())))
        abandon_remote_work(view);
    view.sheet = std::move(new_sheet);
    view.sheets->rename_numbering = false;
    view.sheets->sheet_error.reset();
    open_sheet_fields(view, cx);
    cx.notify();
}

void close_sheet(ExplorerView& view, ExplorerView::Cx& cx) {
    const std::optional<Sheet> closed = std::exchange(view.sheet, std::nullopt);
    for (std::optional<kelv::TextInputHandle>& input : view.sheets->sheet_inputs)
        input.reset();
    if (kelv::Window* window = view.window_id ? cx.app().window(*view.window_id) : nullptr)
        view.focus_handle.focus(*window);
    cx.notify();
    archive_sheet_closed(view, cx);
    if (closed) closed->on_close(view, cx);
    // Not at once: the action that closed the sheet may open another, which
    // the message then waits behind.
    cx.app().foreground_executor().post([app = &cx.app(), weak = cx.weak_entity()] {
        weak.update(*app, [](ExplorerView& view, ExplorerView::Cx& cx) {
            if (view.sheet) return;
            if (std::optional<QueuedMessage> next = view.sheets->pending_messages.pop()) {
                open_sheet(view, sheet::Message{std::move(next->title), std::move(next->detail)}, cx);
                return;
            }
            // A question that waited for the sheet may come now.
            if (view.startup_prompts_done) maybe_ask_default_file_manager(view, cx);
        });
    });
}

void reveal_from_sheet(ExplorerView& view, const std::string& path, ExplorerView::Cx& cx) {
    const std::string target = path; // the sheet that held it closes first
    close_sheet(view, cx);
    close_search(view, cx);
    // As a request to show an item: the listing scrolls to it once it is listed.
    view.scroll_to_selection = true;
    view.dispatch({core::ScreenCommand::RevealPath{target}}, cx);
}

void confirm_sheet(ExplorerView& view, ExplorerView::Cx& cx) {
    if (!view.sheet) return;
    const Sheet open = *view.sheet; // the confirm may close the view's sheet
    open.confirm(view, cx);
}

} // namespace vorna::ui
