// The names the chrome shows for places: a folder's display name and the
// title of a location (a tab, the window's places).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/explorer/location.h"
#include "core/text/ui_language.h"

namespace vorna::ui {

// "Home" for the home folder, the localised title of a standard folder in
// it, else the last component (the whole path when that is empty).
std::string folder_display_name(core::UiLanguage language, std::string_view path, std::optional<std::string_view> home);

// Recents, Shared and Trash by their catalog titles, a tag by its name, a
// folder by its display name.
std::string location_title(core::UiLanguage language, const core::Location& location,
                           std::optional<std::string_view> home);

} // namespace vorna::ui
