// The window's side of its Info panel: what it hands the panel before each
// frame (the focused pane's selection, counted once, and the one picked
// folder's size, whose count the window keeps), and what it does for it.
#include "ui/info_panel/info_panel_requests.h"

#include <limits>

#include "core/text/ui_text.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/explorer/keyboard.h"
#include "ui/explorer/tag_actions.h"
#include "ui/info_panel/info_panel_view.h"
#include "ui/menus/open_menus.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"
#include "ui/sheets/quick_look_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {

kelv::Entity<InfoPanelView> make_info_panel(ExplorerView& view, ExplorerView::Cx& cx) {
    kelv::Entity<InfoPanelView> child =
        cx.app().new_entity<InfoPanelView>([](InfoPanelView::Cx&) { return InfoPanelView{}; });
    // Delivered when no update is under way, so the window may update the panel back.
    view.info_panel_requests = cx.subscribe<InfoPanelRequest, InfoPanelView>(
        child, [](ExplorerView& view, kelv::Entity<InfoPanelView>, const InfoPanelRequest& request, ExplorerView::Cx& cx) {
            on_info_panel_request(view, request, cx);
        });
    return child;
}

namespace {

// While the search's results stand over the listing, the panel tells of the
// hits selected there. Its stamp matches no listing's, so the listing's
// selection is counted again once the results go.
std::optional<InfoSelection> selected_hits(const ExplorerView& view, const kelv::App& app) {
    InfoSelection selection{.stamp = std::numeric_limits<std::uint64_t>::max()};
    const bool shown = visit_selected_search_entries(view, app, [&](const core::Entry& entry) {
        ++selection.count;
        if (entry.is_file) {
            selection.file_bytes += entry.size.value_or(0);
        } else {
            ++selection.folders;
        }
        if (selection.first.size() < InfoSelection::listed) selection.first.push_back(entry);
    });
    if (!shown) return std::nullopt;
    return selection;
}

} // namespace

std::optional<kelv::AnyElement> render_info_panel(ExplorerView& view, const core::PaneSnapshot& pane, ExplorerView::Cx& cx) {
    if (!view.info_panel_visible) return std::nullopt;
    // Counted again only when the selection changed: a frame of a large
    // selection must not pass over all its rows.
    const InfoSelection& shown = view.info_panel.read(cx.app()).inputs.selection;
    std::optional<InfoSelection> counted = selected_hits(view, cx.app());
    const auto tab = view.screen.views.find(view.screen.focused_tab_id());
    if (counted) {
        // The hits' selection, counted above.
    } else if (tab != view.screen.views.end() && view.screen.view_is_current(view.screen.focused_tab_id())) {
        if (!shown.counted_from(tab->second.view)) counted = info_selection_of(tab->second.view);
    } else if (shown.count != 0) {
        counted = InfoSelection{};
    }
    const InfoSelection& selection = counted ? *counted : shown;
    std::string folder_size;
    if (selection.count == 1 && !selection.first.front().is_file &&
        std::holds_alternative<core::Location::Folder>(pane.location.place)) {
        const core::Entry& folder = selection.first.front();
        request_folder_size(view, folder.path, folder.modified, cx);
        folder_size = folder_size_text(view.language(), view.folder_sizes->find(folder.path, folder.modified));
    }
    view.info_panel.update(cx, [&](InfoPanelView& child, InfoPanelView::Cx&) {
        child.inputs.language = view.language();
        child.inputs.palette = view.palette;
        child.inputs.utc_offset_seconds = view.utc_offset_seconds;
        child.inputs.location = pane.location;
        if (counted) child.inputs.selection = std::move(*counted);
        child.inputs.folder_size = std::move(folder_size);
        child.inputs.tags = view.services.tags;
    });
    return kelv::view(view.info_panel);
}

namespace {

// While a search stands over the listing the panel shows its selected hits,
// so its buttons act on them, not on the rows hidden beneath.
bool act_on_selected_hits(ExplorerView& view, const InfoPanelRequest& request, ExplorerView::Cx& cx) {
    using R = InfoPanelRequest;
    if (!std::holds_alternative<R::OpenAt>(request.value) && !std::holds_alternative<R::QuickLook>(request.value) &&
        !std::holds_alternative<R::EditTags>(request.value))
        return false;
    std::vector<core::Entry> hits = selected_search_entries(view, cx.app());
    if (hits.empty()) return false;
    if (std::holds_alternative<R::OpenAt>(request.value)) {
        open_search_hit(view, hits.front(), cx);
    } else if (std::holds_alternative<R::QuickLook>(request.value)) {
        sheet::QuickLook::show(view, hits.front(), cx);
    } else {
        std::vector<std::string> paths;
        for (core::Entry& hit : hits) paths.push_back(std::move(hit.path));
        open_tag_editor_for(view, std::move(paths), cx);
    }
    return true;
}

} // namespace

void on_info_panel_request(ExplorerView& view, const InfoPanelRequest& request, ExplorerView::Cx& cx) {
    using R = InfoPanelRequest;
    if (act_on_selected_hits(view, request, cx)) return;
    if (std::holds_alternative<R::Close>(request.value)) {
        view.info_panel_visible = false;
        cx.notify();
    } else if (const auto* open = std::get_if<R::OpenAt>(&request.value)) {
        view.dispatch({core::ScreenCommand::ActivateRow{open->position}}, cx);
    } else if (std::holds_alternative<R::QuickLook>(request.value)) {
        open_quick_look(view, cx);
    } else if (std::holds_alternative<R::EditTags>(request.value)) {
        open_tag_editor(view, cx);
    } else if (const auto* menu = std::get_if<R::PermissionMenu>(&request.value)) {
        open_context_menu(view, ContextMenuTarget::permission(menu->access_class), menu->position, cx);
    } else if (const auto* notice = std::get_if<R::Notice>(&request.value)) {
        show_notice(view, notice->text, cx);
    }
}

} // namespace vorna::ui
