// The view's side of folder colours: every window shares one store, so a
// label set here shows in each window at its next redraw.
#include "core/stores/folder_colors.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"
#include "ui/chrome/folder_color_store.h"
#include "ui/explorer/explorer_view.h"
#include "ui/explorer/folder_sizes.h"
#include "ui/sheets/sheet_host.h"
#include "core/text/os_error_text.h"

namespace vorna::ui {

void set_folder_color(ExplorerView& view, const std::string& path, std::uint8_t code, ExplorerView::Cx& cx) {
    std::optional<core::FolderColor> color;
    if (code != no_folder_color) {
        if (code > static_cast<std::uint8_t>(core::FolderColor::red)) return; // not a colour: nothing changes
        color = static_cast<core::FolderColor>(code);
    }
    // The label stays in memory either way; a failed save is told in the
    // window, since the colour it shows would be gone at the next start.
    if (auto saved = folder_color_store().set_color(path, color); !saved) {
        present_message(view, std::string(core::ui_text(view.language(), core::text::folder_color_not_saved)),
                        core::error_text(view.language(), saved.error()), cx);
    }
    cx.notify();
}

std::vector<core::Entry> ExplorerView::selected_entries() const {
    std::vector<core::Entry> entries;
    const auto tab = screen.views.find(screen.focused_tab_id());
    if (tab == screen.views.end()) return entries;
    const core::View& listing = tab->second.view;
    for (const std::string& path : listing.selected_paths()) {
        if (const core::Entry* entry = listing.entry_by_path(path)) entries.push_back(*entry);
    }
    return entries;
}

std::expected<std::string, std::string> color_selected_folder(ExplorerView& view, std::uint8_t code,
                                                              ExplorerView::Cx& cx) {
    for (const core::Entry& entry : view.selected_entries()) {
        if (entry.is_file) continue;
        set_folder_color(view, entry.path, code, cx);
        return entry.path;
    }
    return std::unexpected(std::string(no_selected_folder_text));
}

} // namespace vorna::ui
