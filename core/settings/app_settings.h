// The application-wide settings of settings.json: language, theme and the
// launcher features carried over from the earlier applications (three global
// shortcuts with their switches, result categories, web search sites).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/global_shortcut.h"
#include "core/json/unit_variant_form.h"
#include "core/shortcuts/key_combination.h"
#include "core/text/ui_language.h"

namespace vorna::core {

enum class Theme : std::uint8_t { system = 0, light = 1, dark = 2 };
enum class Language : std::uint8_t { system = 0, korean, english, japanese, spanish, french, german };

// The UI language a choice names; none for "system" (the locale decides).
std::optional<UiLanguage> ui_language_of(Language language);

// Which groups of results the launcher shows.
struct Categories {
    bool commands = true;
    bool apps = true;
    bool files = true;
    bool folders = true;
    friend bool operator==(const Categories&, const Categories&) = default;
};

// One web search site; "{query}" in url receives the query.
struct SearchSite {
    std::string prefix;
    std::string name;
    std::string url;

    static SearchSite make(std::string_view prefix, std::string_view name, std::string_view url) {
        return {std::string(prefix), std::string(name), std::string(url)};
    }

    friend bool operator==(const SearchSite&, const SearchSite&) = default;
};

std::vector<SearchSite> default_search_sites();

struct Settings {
    std::uint32_t version = 0;
    std::optional<KeyCombination> shortcut;
    bool shortcut_enabled = true;
    std::optional<KeyCombination> content_shortcut;
    bool content_shortcut_enabled = true;
    std::optional<KeyCombination> browser_shortcut;
    bool browser_shortcut_enabled = true;
    Categories categories;
    std::vector<SearchSite> search_sites = default_search_sites();
    Language language = Language::system;
    Theme theme = Theme::system;

    // The UI language a run starts with: an override of exactly "ko", "en",
    // "ja", "es", "fr" or "de" (the VORNA_LANG value; anything else is
    // ignored), else the chosen language, else for "system" the locale's
    // (`language_from_code`), else Korean when there is no locale.
    UiLanguage resolve_language(std::optional<std::string_view> override_code,
                                std::optional<std::string_view> locale) const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr std::string_view settings_file_name = "settings.json";

inline auto json_form(json::Of<Theme>) {
    return json::unit_variant_form<Theme>("enum Theme",
                                    {{"system", Theme::system}, {"light", Theme::light}, {"dark", Theme::dark}});
}

inline auto json_form(json::Of<Language>) {
    return json::unit_variant_form<Language>("enum Language", {{"system", Language::system},
                                                         {"korean", Language::korean},
                                                         {"english", Language::english},
                                                         {"japanese", Language::japanese},
                                                         {"spanish", Language::spanish},
                                                         {"french", Language::french},
                                                         {"german", Language::german}});
}

inline auto json_form(json::Of<Categories>) {
    return json::record<Categories>("struct Categories", json::field("commands", &Categories::commands, true),
                                    json::field("apps", &Categories::apps), json::field("files", &Categories::files),
                                    json::field("folders", &Categories::folders));
}

inline auto json_form(json::Of<SearchSite>) {
    return json::record<SearchSite>("struct SearchSite", json::field("prefix", &SearchSite::prefix),
                                    json::field("name", &SearchSite::name), json::field("url", &SearchSite::url));
}

inline auto json_form(json::Of<Settings>) {
    using json::field;
    using json::record_default;
    return json::record<Settings>("struct Settings", field("version", &Settings::version, 0u),
                                  field("shortcut", &Settings::shortcut).omit_when_none(),
                                  field("shortcut_enabled", &Settings::shortcut_enabled, true),
                                  field("content_shortcut", &Settings::content_shortcut).omit_when_none(),
                                  field("content_shortcut_enabled", &Settings::content_shortcut_enabled, true),
                                  field("browser_shortcut", &Settings::browser_shortcut).omit_when_none(),
                                  field("browser_shortcut_enabled", &Settings::browser_shortcut_enabled, true),
                                  field("categories", &Settings::categories, record_default),
                                  field("search_sites", &Settings::search_sites, record_default),
                                  field("language", &Settings::language, Language::system),
                                  field("theme", &Settings::theme, Theme::system));
}

} // namespace vorna::core
