// Opening, confirming and closing the window's one sheet: the same steps
// for every kind; what differs is the kind's own (ui/sheets/sheet.h). The
// side effects happen here, never while the sheet is drawn: opening makes
// and focuses its fields; closing hands focus back to the listing, and a
// message that waited behind the sheet opens once the current update is over.
#include "kelv/window/window.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/search/search_requests.h"
#include "ui/sheets/connect_server_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/network_sheet.h"
#include "ui/sheets/sheet_fields.h"

namespace vorna::ui {

void ExplorerView::open_sheet(Sheet new_sheet, Cx& cx) {
    if (!new_sheet.on_open(*this, cx)) return;
    // A remote sheet that gives way drops what it waits for; Connect to
    // Server opened again over itself keeps its attempt.
    if (sheet && (sheet->is<sheet::NetworkComputers>() ||
                  (sheet->is<sheet::ConnectToServer>() && !new_sheet.is<sheet::ConnectToServer>())))
        abandon_remote_work(*this);
    sheet = std::move(new_sheet);
    rename_numbering = false;
    sheet_error.reset();
    open_sheet_fields(*this, cx);
    cx.notify();
}

void ExplorerView::close_sheet(Cx& cx) {
    const std::optional<Sheet> closed = std::exchange(sheet, std::nullopt);
    for (std::optional<kelv::TextInputHandle>& input : sheet_inputs) input.reset();
    if (kelv::Window* window = window_id ? cx.app().window(*window_id) : nullptr) focus_handle.focus(*window);
    cx.notify();
    archive_sheet_closed(*this, cx);
    if (closed) closed->on_close(*this, cx);
    // Not at once: the action that closed the sheet may open another, which
    // the message then waits behind.
    cx.app().foreground_executor().post([app = &cx.app(), weak = cx.weak_entity()] {
        weak.update(*app, [](ExplorerView& view, Cx& cx) {
            if (view.sheet) return;
            if (std::optional<QueuedMessage> next = view.pending_messages.pop()) {
                view.open_sheet(sheet::Message{std::move(next->title), std::move(next->detail)}, cx);
                return;
            }
            // A question that waited for the sheet may come now.
            if (view.startup_prompts_done) maybe_ask_default_file_manager(view, cx);
        });
    });
}

void ExplorerView::reveal_from_sheet(const std::string& path, Cx& cx) {
    const std::string target = path; // the sheet that held it closes first
    close_sheet(cx);
    close_search(*this, cx);
    // As a request to show an item: the listing scrolls to it once it is listed.
    scroll_to_selection = true;
    dispatch({core::ScreenCommand::RevealPath{target}}, cx);
}

void ExplorerView::confirm_sheet(Cx& cx) {
    if (!sheet) return;
    const Sheet open = *sheet; // the confirm may close the view's sheet
    open.confirm(*this, cx);
}

} // namespace vorna::ui
