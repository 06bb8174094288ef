#include "ui/menus/application_menu.h"

#include <array>
#include <vector>

#include "core/text/text_ids.h"
#include "platform/app_env/panel_commands.h"
#include "ui/explorer/app_actions.h"
#include "ui/shell/file_manager_question.h"

namespace vorna::ui {

namespace {

using Kind = AppMenuEntry::Kind;

template <class Action> kelv::ActionBox send() { return Action{}; }

constexpr std::array<AppMenuEntry, 13> entries = {{
    {Kind::item, 0, core::ActionId::About, send<actions::About>},
    {Kind::item, 0, core::ActionId::CheckUpdates, send<actions::CheckUpdates>},
    {Kind::separator},
    {Kind::item, 0, core::ActionId::Settings, send<actions::Settings>},
    {Kind::restore_file_manager, core::text::stop_default_file_manager},
    {Kind::separator},
    {Kind::services, core::text::services},
    {Kind::separator},
    {Kind::hide, core::text::hide_vorna},
    {Kind::hide_others, core::text::hide_others},
    {Kind::show_all, core::text::show_all},
    {Kind::separator},
    {Kind::quit, core::text::quit_completely},
}};

} // namespace

std::vector<AppMenuEntry> app_menu_entries(bool settings_panel_installed, bool file_manager_in_force) {
    std::vector<AppMenuEntry> offered;
    for (const AppMenuEntry& entry : entries) {
        if (entry.kind == Kind::restore_file_manager && !file_manager_in_force) continue;
        if (entry.action == core::ActionId::Settings && !settings_panel_installed) continue;
        // A separator only between two entries.
        if (entry.kind == Kind::separator && !offered.empty() && offered.back().kind == Kind::separator) continue;
        offered.push_back(entry);
        if (entry.action) offered.back().text = core::action_row(*entry.action).label;
    }
    return offered;
}

bool settings_panel_installed() {
    // Looked up once a run: the menus are built again on every opening.
    static const bool installed = platform::panel_program_installed();
    return installed;
}

std::vector<AppMenuEntry> app_menu_entries() {
    return app_menu_entries(settings_panel_installed(), default_file_manager_in_force());
}

std::optional<kelv::ActionBox> app_menu_action(const AppMenuEntry& entry) {
    switch (entry.kind) {
    case Kind::item: return entry.send();
    case Kind::hide: return kelv::ActionBox(actions::Hide{});
    case Kind::hide_others: return kelv::ActionBox(actions::HideOthers{});
    case Kind::show_all: return kelv::ActionBox(actions::ShowAll{});
    case Kind::quit: return kelv::ActionBox(actions::Quit{});
    case Kind::restore_file_manager: return kelv::ActionBox(actions::RestoreFileManager{});
    case Kind::separator:
    case Kind::services: break;
    }
    return std::nullopt;
}

std::optional<std::string> window_menu_key(const AppMenuEntry& entry) {
    if (entry.kind == Kind::item) return std::string(core::action_row(*entry.action).key_name);
    if (entry.kind == Kind::quit) return "quit";
    if (entry.kind == Kind::restore_file_manager) return "restoreFileManager";
    return std::nullopt;
}

} // namespace vorna::ui
