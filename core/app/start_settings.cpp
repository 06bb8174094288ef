#include "core/app/start_settings.h"

#include "core/settings/app_settings.h"
#include "core/store/json_store.h"

namespace vorna::core {
namespace {

Settings stored_settings(const std::optional<std::filesystem::path>& data_folder) {
    if (!data_folder) return {};
    auto loaded = load_json_file<Settings>(*data_folder / settings_file_name);
    if (loaded && *loaded) return std::move(**loaded);
    return {};
}

} // namespace

UiLanguage ui_language_from_settings(const std::optional<std::filesystem::path>& data_folder,
                                     std::optional<std::string_view> override_code,
                                     std::optional<std::string_view> locale) {
    return stored_settings(data_folder).resolve_language(override_code, locale);
}

StartTheme theme_from_settings(const std::optional<std::filesystem::path>& data_folder,
                               std::optional<std::string_view> override_theme) {
    const Settings settings = stored_settings(data_folder);
    if (override_theme == "dark") return StartTheme::dark;
    if (override_theme == "light") return StartTheme::light;
    switch (settings.theme) {
    case Theme::light:
        return StartTheme::light;
    case Theme::dark:
        return StartTheme::dark;
    case Theme::system:
        return StartTheme::follow_desktop;
    }
    return StartTheme::follow_desktop;
}

} // namespace vorna::core
