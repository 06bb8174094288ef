// One desktop look-and-feel setting as the desktop portal reports it, on its
// way from the portal listener to the display client on the main thread.
// The variant's index is the event's tag: the clients dispatch on it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

struct PortalSettingEvent {
    // 0: the colour scheme, as the framework's appearance (light or dark).
    struct Appearance {
        kelv::WindowAppearance value = kelv::WindowAppearance::light;
    };
    // 1: the cursor theme name, as sent.
    struct CursorThemeName {
        std::string name;
    };
    // 2: the cursor size, as sent (no range check).
    struct CursorSizeValue {
        std::int32_t size = 0;
    };
    // 3: the window button layout text, unparsed.
    struct ButtonLayoutText {
        std::string text;
    };
    // 4: the text scaling factor, within [0.5, 3.0].
    struct TextScale {
        float factor = 1.0f;
    };

    std::variant<Appearance, CursorThemeName, CursorSizeValue, ButtonLayoutText, TextScale> setting;
};

} // namespace kelv::linux_platform
