#include "core/menus/command_payloads.h"

#include <algorithm>

#include "core/text/text_ids.h"

namespace vorna::core {

TextId column_title(ColumnKind column) {
    switch (column) {
    case ColumnKind::name: return text::name_column;
    case ColumnKind::modified: return text::date_modified;
    case ColumnKind::kind: return text::kind_column;
    case ColumnKind::size: return text::size_column;
    case ColumnKind::created: return text::date_created;
    case ColumnKind::lastUsed: return text::date_last_opened;
    case ColumnKind::added: return text::date_added;
    case ColumnKind::version: return text::version_column;
    case ColumnKind::description: return text::description_column;
    case ColumnKind::tags: return text::tags_column;
    }
    return text::name_column;
}

const std::array<ViewModeInfo, 6>& view_mode_table() {
    static const std::array<ViewModeInfo, 6> table = {{
        {"details", text::list_mode, text::view_as_list, ViewMode::details, "list"},
        {"list", text::simple_list_mode, text::view_as_simple_list, ViewMode::list, "list"},
        {"icons", text::icons_mode, text::view_as_icons, ViewMode::icons, "layout-grid"},
        {"gallery", text::thumbnails_mode, text::view_as_thumbnails, ViewMode::gallery, "image"},
        {"columns", text::columns_mode, text::view_as_columns, ViewMode::columns, "columns-3"},
        {"grouped", text::grouped_by_month, text::view_grouped_by_month, ViewMode::grouped, "rows-2"},
    }};
    return table;
}

const ViewModeInfo& view_mode_info(ViewMode mode) {
    const auto& table = view_mode_table();
    const auto found = std::ranges::find(table, mode, &ViewModeInfo::mode);
    // A mode no table row names (read from a newer file) shows as grouped.
    return found != table.end() ? *found : table.back();
}

std::string_view layout_icon(PaneLayout layout) {
    switch (layout.kind) {
    case PaneLayout::single: return "square-split-horizontal";
    case PaneLayout::columns2: return "columns-2";
    case PaneLayout::rows2: return "rows-2";
    case PaneLayout::columns3: return "columns-3";
    case PaneLayout::rows3: return "rows-3";
    case PaneLayout::columns4: return "columns-4";
    case PaneLayout::rows4: return "rows-4";
    case PaneLayout::grid: return "grid-2x2";
    }
    return "";
}

TextId permission_class_text(std::uint8_t access_class) {
    switch (access_class) {
    case 0: return text::permission_owner;
    case 1: return text::permission_group;
    default: return text::permission_everyone_else;
    }
}

TextId permission_level_text(std::uint8_t level) {
    switch (level) {
    case 0: return text::read_and_write;
    case 1: return text::permission_read_only;
    default: return text::permission_no_access;
    }
}

std::string_view command_icon(const ContextCommand& command) {
    switch (command.code) {
    case ActionId::SetLayout: return command.first <= PaneLayout::grid ? layout_icon(command.layout()) : "";
    case ActionId::SetViewMode: return view_mode_info(command.view_mode()).icon;
    default: return action_row(command.code).icon;
    }
}

} // namespace vorna::core
