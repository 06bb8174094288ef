#include "ui/menus/application_menu.h"

#include <array>

#include "ui/explorer/app_actions.h"

namespace vorna::ui {

namespace {

namespace app_menu_text {
constexpr core::TextId quit = 163;
constexpr core::TextId about = 176;
constexpr core::TextId settings = 177;
constexpr core::TextId check_updates = 178;
constexpr core::TextId services = 179;
constexpr core::TextId hide = 180;
constexpr core::TextId hide_others = 181;
constexpr core::TextId show_all = 182;
} // namespace app_menu_text

using Kind = AppMenuEntry::Kind;

constexpr std::array<AppMenuEntry, 12> entries = {{
    {Kind::item, app_menu_text::about, core::ShortcutAction::about},
    {Kind::item, app_menu_text::check_updates, core::ShortcutAction::checkUpdates},
    {Kind::separator},
    {Kind::item, app_menu_text::settings, core::ShortcutAction::settings},
    {Kind::separator},
    {Kind::services, app_menu_text::services},
    {Kind::separator},
    {Kind::hide, app_menu_text::hide},
    {Kind::hide_others, app_menu_text::hide_others},
    {Kind::show_all, app_menu_text::show_all},
    {Kind::separator},
    {Kind::quit, app_menu_text::quit},
}};

kelv::ActionBox item_action(core::ShortcutAction command) {
    switch (command) {
    case core::ShortcutAction::about: return actions::About{};
    case core::ShortcutAction::settings: return actions::Settings{};
    case core::ShortcutAction::checkUpdates: return actions::CheckUpdates{};
    default: return actions::AppCommand{core::shortcut_action_name(command)};
    }
}

} // namespace

std::span<const AppMenuEntry> app_menu_entries() { return entries; }

std::optional<kelv::ActionBox> app_menu_action(const AppMenuEntry& entry) {
    switch (entry.kind) {
    case Kind::item: return item_action(entry.command);
    case Kind::hide: return kelv::ActionBox(actions::Hide{});
    case Kind::hide_others: return kelv::ActionBox(actions::HideOthers{});
    case Kind::show_all: return kelv::ActionBox(actions::ShowAll{});
    case Kind::quit: return kelv::ActionBox(actions::Quit{});
    case Kind::separator:
    case Kind::services: break;
    }
    return std::nullopt;
}

std::optional<std::string> window_menu_key(const AppMenuEntry& entry) {
    if (entry.kind == Kind::item) return std::string(core::shortcut_action_name(entry.command));
    if (entry.kind == Kind::quit) return "quit";
    return std::nullopt;
}

} // namespace vorna::ui
