// The fixed menu of the program's status-area (tray) icon.
#pragma once

#include "core/text/ui_language.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorna::core {

struct TrayMenuEntry {
    std::optional<std::string> label; // none for the separator line
    bool enabled = false;             // always false for the separator
    std::optional<std::uint8_t> id;   // none for the separator

    friend bool operator==(const TrayMenuEntry&, const TrayMenuEntry&) = default;
};

// Entry ids of the tray menu.
inline constexpr std::uint8_t tray_open = 0;
inline constexpr std::uint8_t tray_global_search = 1;
inline constexpr std::uint8_t tray_settings = 2;
inline constexpr std::uint8_t tray_check_updates = 3;
inline constexpr std::uint8_t tray_quit = 4;

// The six entries in menu order (open, search, settings, updates, separator,
// quit); an entry is enabled exactly when its id is in `enabled_ids`.
std::vector<TrayMenuEntry> tray_menu_entries(UiLanguage language, std::span<const std::uint8_t> enabled_ids);

} // namespace vorna::core
