// The window's side of its sidebar: it owns the settings other parts of the
// window read too (the width, the hidden strip, the collapsed sections) and
// saves their changes, and it carries out what the sidebar asks.
#include "ui/sidebar/sidebar_requests.h"

#include <cstdlib>

#include "core/store/data_folder.h"
#include "core/stores/sidebar.h"
#include "ui/explorer/background_tasks.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/remote_connect.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sidebar/sidebar_view.h"

namespace vorna::ui {

kelv::Entity<SidebarView> make_sidebar(ExplorerView& view, ExplorerView::Cx& cx) {
    kelv::Entity<SidebarView> child = cx.app().new_entity<SidebarView>([&](SidebarView::Cx& child_cx) {
        return SidebarView::make(view.services.fs, view.services.places, cx.weak_entity(), child_cx);
    });
    // Delivered when no update is under way, so the window may update the sidebar back.
    view.sidebar_requests = cx.subscribe<SidebarRequest, SidebarView>(
        child, [](ExplorerView& view, kelv::Entity<SidebarView>, const SidebarRequest& request, ExplorerView::Cx& cx) {
            on_sidebar_request(view, request, cx);
        });
    return child;
}

void on_sidebar_request(ExplorerView& view, const SidebarRequest& request, ExplorerView::Cx& cx) {
    using R = SidebarRequest;
    if (const auto* open = std::get_if<R::Open>(&request.value)) {
        view.dispatch({core::ScreenCommand::Navigate{open->location}}, cx);
    } else if (const auto* add = std::get_if<R::AddFavorite>(&request.value)) {
        set_favorite(view, add->folder, true, cx);
    } else if (const auto* menu = std::get_if<R::ContextMenu>(&request.value)) {
        open_context_menu(view, ContextMenuTarget::sidebar_place(menu->path), menu->position, cx);
    } else if (std::holds_alternative<R::OpenNetwork>(request.value)) {
        open_special_place(view, true, cx);
    } else if (const auto* mounts = std::get_if<R::NetworkMounts>(&request.value)) {
        view.remote->connected = mounts->mounts;
        if (!mounts->mounted.empty()) {
            reload_tabs_on_mounted_volumes(view, mounts->mounted, cx);
            // Transfers left unfinished on a share wait for it to be mounted.
            if (std::getenv("VORNA_UI_SCRIPT") == nullptr) start_recovery_task(view, cx);
        }
        cx.notify();
    } else if (const auto* ejected = std::get_if<R::Ejected>(&request.value)) {
        reload_tabs_on_ejected_volume(view, ejected->root, cx);
    } else if (const auto* message = std::get_if<R::Message>(&request.value)) {
        present_message(view, message->title, message->detail, cx);
    } else if (const auto* resize = std::get_if<R::Resize>(&request.value)) {
        if (!resize->width) {
            if (!view.sidebar_hidden) {
                view.sidebar_hidden = true;
                cx.notify();
            }
            return;
        }
        view.sidebar_hidden = false;
        if (*resize->width != view.sidebar_width || !view.sidebar_changes.width) {
            view.sidebar_width = *resize->width;
            view.sidebar_changes.width = view.sidebar_width;
            view.sidebar_dirty = true;
        }
        cx.notify();
    } else if (std::holds_alternative<R::EndResize>(request.value)) {
        save_sidebar_settings(view);
    } else if (std::holds_alternative<R::ResetWidth>(request.value)) {
        view.sidebar_width = core::default_sidebar_width;
        view.sidebar_hidden = false;
        view.sidebar_changes.width = view.sidebar_width;
        view.sidebar_dirty = true;
        save_sidebar_settings(view);
        cx.notify();
    } else if (const auto* toggle = std::get_if<R::ToggleSection>(&request.value)) {
        const bool collapsed = !view.sidebar_collapsed.contains(toggle->id);
        if (collapsed) {
            view.sidebar_collapsed.insert(toggle->id);
        } else {
            view.sidebar_collapsed.erase(toggle->id);
        }
        view.sidebar_changes.sections[toggle->id] = collapsed;
        view.sidebar_dirty = true;
        save_sidebar_settings(view);
        cx.notify();
    }
}

void save_sidebar_settings(ExplorerView& view) {
    if (!std::exchange(view.sidebar_dirty, false)) return;
    const core::SidebarChanges changes = std::exchange(view.sidebar_changes, {});
    if (!view.services.data_folder || changes.empty()) return;
    // The failure has been printed; the window keeps its values.
    (void)core::save_sidebar_changes(core::explorer_folder(*view.services.data_folder) / "sidebar.json", changes);
}

} // namespace vorna::ui
