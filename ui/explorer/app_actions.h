// The program's application-level actions, known to the framework by name.
// Key-binding files may bind the unit actions (their data is ignored); the
// menu command exists only where code makes it, from the fixed command ids.
#pragma once

#include <expected>
#include <string_view>

#include "kelv/platform/action.h"

namespace vorna::ui::actions {

// Sent by every explorer menu item; the focused explorer window carries it out.
struct AppCommand : kelv::ActionBase<AppCommand> {
    static constexpr std::string_view action_name = "vorna_explorer_menu::AppCommand";
    std::string_view id; // a shortcut action name, static text
    AppCommand() = default;
    explicit AppCommand(std::string_view command_id) : id(command_id) {}
    bool operator==(const AppCommand& other) const { return id == other.id; }
    static std::expected<AppCommand, kelv::Error> from_data(std::string_view) {
        return std::unexpected(kelv::Error{"vorna_explorer_menu::AppCommand cannot be built from JSON", {}});
    }
};

template <class Derived>
struct UnitAction : kelv::ActionBase<Derived> {
    static std::expected<Derived, kelv::Error> from_data(std::string_view) { return Derived{}; }
};

struct Quit : UnitAction<Quit> {
    static constexpr std::string_view action_name = "vorna_explorer::Quit";
};
struct Hide : UnitAction<Hide> {
    static constexpr std::string_view action_name = "vorna_explorer_app::Hide";
};
struct HideOthers : UnitAction<HideOthers> {
    static constexpr std::string_view action_name = "vorna_explorer_app::HideOthers";
};
struct ShowAll : UnitAction<ShowAll> {
    static constexpr std::string_view action_name = "vorna_explorer_app::ShowAll";
};
struct About : UnitAction<About> {
    static constexpr std::string_view action_name = "vorna_explorer_app::About";
};
struct Settings : UnitAction<Settings> {
    static constexpr std::string_view action_name = "vorna_explorer_app::Settings";
};
struct CheckUpdates : UnitAction<CheckUpdates> {
    static constexpr std::string_view action_name = "vorna_explorer_app::CheckUpdates";
};
// Puts back the default file manager that was in force before "Use as Default".
struct RestoreFileManager : UnitAction<RestoreFileManager> {
    static constexpr std::string_view action_name = "vorna_explorer_app::RestoreFileManager";
};

} // namespace vorna::ui::actions
