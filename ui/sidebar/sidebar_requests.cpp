// The window's side of its sidebar: it owns the settings other parts of the
// window read too (the width, the hidden strip, the collapsed sections) and
// saves their changes, and it carries out what the sidebar asks.
#include "core/stores/sidebar.h"
#include "ui/explorer/context_commands.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/remote_connect.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sidebar/sidebar_view.h"

namespace vorna::ui {

kelv::Entity<SidebarView> ExplorerView::make_sidebar(Cx& cx) {
    kelv::Entity<SidebarView> child = cx.app().new_entity<SidebarView>([&](SidebarView::Cx& child_cx) {
        return SidebarView::make(services.fs, services.places, cx.weak_entity(), child_cx);
    });
    // Delivered when no update is under way, so the window may update the sidebar back.
    sidebar_requests = cx.subscribe<SidebarRequest, SidebarView>(
        child, [](ExplorerView& view, kelv::Entity<SidebarView>, const SidebarRequest& request, Cx& cx) {
            view.on_sidebar_request(request, cx);
        });
    return child;
}

void ExplorerView::on_sidebar_request(const SidebarRequest& request, Cx& cx) {
    using R = SidebarRequest;
    if (const auto* open = std::get_if<R::Open>(&request.value)) {
        dispatch({core::ScreenCommand::Navigate{open->location}}, cx);
    } else if (const auto* add = std::get_if<R::AddFavorite>(&request.value)) {
        set_favorite(*this, add->folder, true, cx);
    } else if (const auto* menu = std::get_if<R::ContextMenu>(&request.value)) {
        open_context_menu(*this, ContextMenuTarget::sidebar_place(menu->path), menu->position, cx);
    } else if (std::holds_alternative<R::OpenNetwork>(request.value)) {
        open_special_place(*this, true, cx);
    } else if (const auto* mounts = std::get_if<R::NetworkMounts>(&request.value)) {
        remote->connected = mounts->mounts;
        cx.notify();
    } else if (const auto* message = std::get_if<R::Message>(&request.value)) {
        present_message(*this, message->title, message->detail, cx);
    } else if (const auto* resize = std::get_if<R::Resize>(&request.value)) {
        if (!resize->width) {
            if (!sidebar_hidden) {
                sidebar_hidden = true;
                cx.notify();
            }
            return;
        }
        sidebar_hidden = false;
        if (*resize->width != sidebar_width || !sidebar_changes.width) {
            sidebar_width = *resize->width;
            sidebar_changes.width = sidebar_width;
            sidebar_dirty = true;
        }
        cx.notify();
    } else if (std::holds_alternative<R::EndResize>(request.value)) {
        save_sidebar_settings();
    } else if (std::holds_alternative<R::ResetWidth>(request.value)) {
        sidebar_width = core::default_sidebar_width;
        sidebar_hidden = false;
        sidebar_changes.width = sidebar_width;
        sidebar_dirty = true;
        save_sidebar_settings();
        cx.notify();
    } else if (const auto* toggle = std::get_if<R::ToggleSection>(&request.value)) {
        const bool collapsed = !sidebar_collapsed.contains(toggle->id);
        if (collapsed) {
            sidebar_collapsed.insert(toggle->id);
        } else {
            sidebar_collapsed.erase(toggle->id);
        }
        sidebar_changes.sections[toggle->id] = collapsed;
        sidebar_dirty = true;
        save_sidebar_settings();
        cx.notify();
    }
}

void ExplorerView::save_sidebar_settings() {
    if (!std::exchange(sidebar_dirty, false)) return;
    const core::SidebarChanges changes = std::exchange(sidebar_changes, {});
    if (!services.data_folder || changes.empty()) return;
    // The failure has been printed; the window keeps its values.
    (void)core::save_sidebar_changes(*services.data_folder / "explorer" / "sidebar.json", changes);
}

} // namespace vorna::ui
