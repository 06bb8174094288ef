#include "core/app/app_menu.h"

#include <algorithm>
#include <utility>

#include "core/text/text_ids.h"

namespace vorna::core {

TextId MenuEntry::text() const {
    if (!action) return 0;
    const ActionRow& row = action_row(*action);
    return row.bar_label != 0 ? row.bar_label : row.label;
}

std::vector<Menu> app_menu_model(PlatformStyle style) {
    const std::pair<BarMenu, TextId> menus[] = {{BarMenu::file, text::file_menu},
                                                {BarMenu::edit, text::edit_menu},
                                                {BarMenu::file_actions, text::file_actions_menu},
                                                {BarMenu::go, text::go_menu}};
    std::vector<Menu> model;
    for (const auto& [bar_menu, title] : menus) {
        std::vector<const ActionRow*> placed;
        for (const ActionRow& row : action_rows()) {
            const bool left_out = (style == PlatformStyle::mac && !row.bar.on_mac) ||
                                  (style == PlatformStyle::windows && !row.bar.on_windows);
            if (row.bar.menu == bar_menu && !left_out) placed.push_back(&row);
        }
        std::ranges::sort(placed, {}, [](const ActionRow* row) { return std::pair(row->bar.group, row->bar.place); });
        Menu menu{.title = title, .entries = {}};
        for (const ActionRow* row : placed) {
            if (!menu.entries.empty() && action_row(*menu.entries.back().action).bar.group != row->bar.group)
                menu.entries.push_back({});
            menu.entries.push_back({row->id});
        }
        model.push_back(std::move(menu));
    }
    return model;
}

} // namespace vorna::core
