#include "ui/menus/context_menu.h"

#include "core/menus/command_payloads.h"
#include "core/shortcuts/key_combination.h"

namespace vorna::ui {

ContextMenuTarget ContextMenuTarget::sidebar_place(std::string path) {
    ContextMenuTarget target(SidebarPlace);
    target.place = std::move(path);
    return target;
}

ContextMenuTarget ContextMenuTarget::tab_at(std::uint64_t pane, std::uint64_t tab) {
    ContextMenuTarget target(Tab);
    target.pane = pane;
    target.tab = tab;
    return target;
}

ContextMenuTarget ContextMenuTarget::permission(std::uint8_t access_class) {
    ContextMenuTarget target(Permission);
    target.access_class = access_class;
    return target;
}

std::string_view context_command_icon(const core::ContextCommand& command) { return core::command_icon(command); }

std::optional<std::string> context_command_hint(const core::ContextCommand& command, const core::Shortcuts& shortcuts,
                                                core::UiLanguage language) {
    const std::optional<core::KeyCombination> binding = core::binding_for(shortcuts, command.code);
    if (!binding) return std::nullopt;
    return core::shortcut_label(*binding, language);
}

std::vector<uikit::DropdownItem> context_menu_items(const std::vector<core::ContextMenuItem>& items,
                                                    const core::Shortcuts& shortcuts, core::UiLanguage language) {
    std::vector<uikit::DropdownItem> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const core::ContextMenuItem& item = items[i];
        switch (item.label.kind) {
        case core::MenuLabel::Header: entries.emplace_back(uikit::DropdownItem::Header{item.label.text}); break;
        case core::MenuLabel::Separator: entries.emplace_back(uikit::DropdownItem::Separator{}); break;
        case core::MenuLabel::Item: {
            const std::string_view icon = context_command_icon(item.command);
            entries.emplace_back(uikit::DropdownItem::Item{
                .id = std::to_string(i),
                .label = item.label.text,
                .detail = context_command_hint(item.command, shortcuts, language),
                .icon = icon.empty() ? std::nullopt : std::optional<std::string>(icon),
                .checked = item.checked,
                .enabled = item.enabled,
                .danger = item.destructive});
            break;
        }
        }
    }
    return entries;
}

std::optional<std::size_t> first_menu_highlight(const std::vector<core::ContextMenuItem>& items) {
    std::optional<std::size_t> first_enabled;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const core::ContextMenuItem& item = items[i];
        if (item.label.kind != core::MenuLabel::Item || !item.enabled) continue;
        if (item.checked) return i;
        if (!first_enabled) first_enabled = i;
    }
    return first_enabled;
}

} // namespace vorna::ui
