#include "ui/shell/app_menu.h"

#include "core/app/about.h"
#include "core/app/app_menu.h"
#include "core/text/ui_text.h"
#include "ui/explorer/app_actions.h"
#include "ui/menus/application_menu.h"

namespace vorna::ui {

namespace {

core::PlatformStyle menu_style(core::ShortcutProfile profile) {
    switch (profile) {
    case core::ShortcutProfile::mac: return core::PlatformStyle::mac;
    case core::ShortcutProfile::windows: return core::PlatformStyle::windows;
    case core::ShortcutProfile::custom: break;
    }
    return core::PlatformStyle::linux; // every clipboard item
}

kelv::Menu application_menu(core::UiLanguage language) {
    kelv::Menu menu{std::string(core::product_name), {}};
    for (const AppMenuEntry& entry : app_menu_entries()) {
        std::string title(core::ui_text(language, entry.text));
        if (entry.kind == AppMenuEntry::Kind::separator) {
            menu.items.push_back(kelv::MenuItem::separator());
        } else if (entry.kind == AppMenuEntry::Kind::services) {
            menu.items.push_back(kelv::MenuItem::system_menu(std::move(title), kelv::SystemMenuKind::services));
        } else if (std::optional<kelv::ActionBox> action = app_menu_action(entry)) {
            menu.items.push_back({kelv::MenuItem::ActionItem{std::move(title), std::move(*action)}});
        }
    }
    return menu;
}

} // namespace

std::vector<kelv::Menu> build_app_menus(core::UiLanguage language, core::ShortcutProfile profile) {
    std::vector<kelv::Menu> menus{application_menu(language)};
    for (const core::Menu& model : core::app_menu_model(menu_style(profile))) {
        kelv::Menu menu{std::string(core::ui_text(language, model.title)), {}};
        for (const core::MenuEntry& entry : model.entries) {
            if (entry.is_separator()) {
                menu.items.push_back(kelv::MenuItem::separator());
                continue;
            }
            menu.items.push_back(kelv::MenuItem::action(std::string(core::ui_text(language, entry.text())),
                                                        actions::AppCommand{core::shortcut_action_name(*entry.action)}));
        }
        menus.push_back(std::move(menu));
    }
    return menus;
}

} // namespace vorna::ui
