// The UI language and the light/dark appearance a run starts with, from
// settings.json in the data folder and the VORNA_LANG / VORNA_THEME values
// the shell passes in. A settings file that is missing or does not read
// counts as the default settings; nothing here reports an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/text/ui_language.h"

namespace vorna::core {

enum class StartTheme : std::uint8_t { light = 0, dark = 1, follow_desktop = 2 };

// `Settings::resolve_language` over the stored settings. `locale` is the
// first language of the system's locale list ("de_DE.UTF-8").
UiLanguage ui_language_from_settings(const std::optional<std::filesystem::path>& data_folder,
                                     std::optional<std::string_view> override_code,
                                     std::optional<std::string_view> locale);

// An override of exactly "dark" or "light" wins; otherwise the stored theme,
// where "system" follows the desktop.
StartTheme theme_from_settings(const std::optional<std::filesystem::path>& data_folder,
                               std::optional<std::string_view> override_theme);

} // namespace vorna::core
