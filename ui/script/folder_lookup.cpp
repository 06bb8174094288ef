#include "ui/script/folder_lookup.h"

#include "ui/explorer/explorer_view.h"

namespace vorna::ui {

std::optional<std::pair<std::string, bool>> entry_path_and_flag_by_name(const core::PaneSnapshot& pane,
                                                                        std::string_view name) {
    for (const core::RowSnapshot& row : pane.rows) {
        const auto* entry = std::get_if<core::Entry>(&row.row);
        if (entry == nullptr || entry->is_file || entry->name() != name) continue;
        return std::pair{entry->path, row.expanded};
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, bool>> entry_path_and_flag_by_name(const ExplorerView& view,
                                                                        std::string_view name) {
    return entry_path_and_flag_by_name(view.focused_pane(), name);
}

} // namespace vorna::ui
