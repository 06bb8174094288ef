// The display clients a platform may use, and the choice of display server
// that start-up and display-mode switching share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

struct WindowingModes {
    static constexpr std::uint8_t wayland = 1;
    static constexpr std::uint8_t x11 = 2;
    static constexpr std::uint8_t headless = 4;
    std::uint8_t bits = 0;

    bool allows(std::uint8_t flag) const { return (bits & flag) != 0; }
    // "WindowingModes(WAYLAND | X11 | HEADLESS)"
    std::string text() const;
};

// The modes of the platform entry: headless alone when asked for or when
// JYX_HEADLESS is present, otherwise all three.
WindowingModes windowing_modes_for(bool headless, bool headless_variable_present);

enum class DisplayServer { wayland, x11 };

// Wayland when allowed and named, else X11 when allowed and named; an empty value names nothing.
std::optional<DisplayServer> choose_display_server(WindowingModes modes, const kelv::DisplayEnvironment& environment);

} // namespace kelv::linux_platform
