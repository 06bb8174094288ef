#include "linux/platform/display_mode.h"

namespace kelv::linux_platform {
namespace {

bool names_server(const std::optional<std::string>& value) { return value && !value->empty(); }

} // namespace

std::string WindowingModes::text() const {
    std::string names;
    for (auto [flag, name] : {std::pair{wayland, "WAYLAND"}, std::pair{x11, "X11"}, std::pair{headless, "HEADLESS"}}) {
        if (allows(flag)) {
            names += names.empty() ? name : std::string(" | ") + name;
        }
    }
    return "WindowingModes(" + names + ")";
}

WindowingModes windowing_modes_for(bool headless, bool headless_variable_present) {
    if (headless || headless_variable_present) {
        return {WindowingModes::headless};
    }
    return {WindowingModes::wayland | WindowingModes::x11 | WindowingModes::headless};
}

std::optional<DisplayServer> choose_display_server(WindowingModes modes, const kelv::DisplayEnvironment& environment) {
    if (modes.allows(WindowingModes::wayland) && names_server(environment.wayland_display)) {
        return DisplayServer::wayland;
    }
    if (modes.allows(WindowingModes::x11) && names_server(environment.display)) {
        return DisplayServer::x11;
    }
    return std::nullopt;
}

} // namespace kelv::linux_platform
