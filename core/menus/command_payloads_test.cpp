#include "core/menus/command_payloads.h"

#include <gtest/gtest.h>

#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

std::string_view english(TextId id) { return ui_text(UiLanguage::English, id); }

// Each value keeps its own text and icon by name, whatever rows the catalog
// gains before them.
TEST(CommandPayloads, EachValueKeepsItsTextAndIcon) {
    const struct {
        ViewMode mode;
        std::string_view name, label, long_label, icon;
    } modes[] = {
        {ViewMode::details, "details", "List", "View as List", "list"},
        {ViewMode::list, "list", "Simple List", "View as Simple List", "list"},
        {ViewMode::icons, "icons", "Icons", "View as Icons", "layout-grid"},
        {ViewMode::gallery, "gallery", "Thumbnails", "View as Thumbnails", "image"},
        {ViewMode::columns, "columns", "Columns", "View as Columns", "columns-3"},
        {ViewMode::grouped, "grouped", "Grouped by Month", "Grouped by Month", "rows-2"},
    };
    for (const auto& m : modes) {
        const ViewModeInfo& info = view_mode_info(m.mode);
        EXPECT_EQ(info.name, m.name);
        EXPECT_EQ(english(info.short_label), m.label) << m.name;
        EXPECT_EQ(english(info.long_label), m.long_label) << m.name;
        EXPECT_EQ(command_icon(ContextCommand::set_view_mode(m.mode)), m.icon) << m.name;
    }
    EXPECT_EQ(view_mode_info(static_cast<ViewMode>(200)).mode, ViewMode::grouped) << "a mode of a newer file";

    const std::pair<ColumnKind, std::string_view> columns[] = {
        {ColumnKind::name, "Name"},           {ColumnKind::modified, "Date Modified"},
        {ColumnKind::kind, "Kind"},           {ColumnKind::size, "Size"},
        {ColumnKind::created, "Date Created"}, {ColumnKind::lastUsed, "Date Last Opened"},
        {ColumnKind::added, "Date Added"},    {ColumnKind::version, "Version"},
        {ColumnKind::description, "Description"}, {ColumnKind::tags, "Tags"},
    };
    for (const auto& [column, title] : columns) EXPECT_EQ(english(column_title(column)), title);

    const std::pair<PaneLayout::Kind, std::string_view> layouts[] = {
        {PaneLayout::single, "square-split-horizontal"}, {PaneLayout::columns2, "columns-2"},
        {PaneLayout::rows2, "rows-2"},                   {PaneLayout::columns3, "columns-3"},
        {PaneLayout::rows3, "rows-3"},                   {PaneLayout::columns4, "columns-4"},
        {PaneLayout::rows4, "rows-4"},                   {PaneLayout::grid, "grid-2x2"},
    };
    for (const auto& [layout, icon] : layouts) EXPECT_EQ(command_icon(ContextCommand::set_layout(layout)), icon);

    EXPECT_EQ(english(permission_class_text(2)), "Everyone Else");
    EXPECT_EQ(english(permission_level_text(1)), "Read Only");
    EXPECT_EQ(command_icon(ContextCommand::CopyPath), "link") << "an action without a payload has its row's icon";
}

} // namespace
} // namespace vorna::core
