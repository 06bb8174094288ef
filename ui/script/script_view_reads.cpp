#include "ui/script/script_view_reads.h"

#include "ui/chrome/chrome_requests.h"
#include "ui/chrome/place_labels.h"
#include "ui/listing/listing_requests.h"
#include "ui/menus/open_menus.h"
#include "ui/sidebar/sidebar_view.h"

namespace vorna::ui {

HorizontalScroll details_horizontal_scroll(const ExplorerView& view) {
    const kelv::ScrollHandle& table = focused_pane_listing(view).table_scroll;
    return {.position = table.offset().x, .largest = table.max_offset().x};
}

double drawn_column_width(const kelv::Window& window, core::ListColumn column) {
    const std::string header = kelv::ElementId("column", static_cast<std::uint64_t>(column)).text();
    const std::optional<kelv::Bounds> drawn = window.element_bounds(header);
    return drawn ? drawn->size.width : 0;
}

std::vector<std::string> shown_sidebar_labels(const ExplorerView& view, const kelv::App& app) {
    if (view.sidebar_hidden) return {};
    const std::shared_ptr<const std::vector<SidebarRow>>& rows = view.sidebar.read(app).model;
    if (!rows) return {};
    std::vector<SidebarRow> shown;
    for (const SidebarRow& row : *rows) {
        if (!std::holds_alternative<sidebar_rows::Tag>(row)) shown.push_back(row);
    }
    return sidebar_labels(shown, view.language());
}

CommandBarLabels command_bar_labels(const ExplorerView& view, const core::PaneSnapshot& pane, const kelv::App& app) {
    const core::UiLanguage language = view.language();
    std::optional<std::string> target = copy_target_folder(view.screen.workspace);
    if (target) target = folder_display_name(language, *target, home_dir());
    return command_bar_labels(language, pane, std::move(target), static_cast<float>(command_bar_width(view, app)));
}

bool content_search_mode(const ExplorerView& view) {
    return view.content_search;
}

const std::optional<ContextMenu>& open_context_menu_of(const ExplorerView& view) {
    return view.menus->context_menu;
}

std::optional<kelv::Bounds> focused_row_bounds(const ExplorerView& view, const kelv::Window& window) {
    return context_menu_anchor(view, window);
}

} // namespace vorna::ui
