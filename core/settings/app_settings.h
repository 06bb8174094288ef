// The application-wide settings of settings.json: language, theme and the
// launcher features carried over from the earlier applications (three global
// shortcuts with their switches, result categories, web search sites).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shortcuts/key_combination.h"

namespace vorna::core {

enum class Theme : std::uint8_t { system = 0, light = 1, dark = 2 };
enum class Language : std::uint8_t { system = 0, korean, english, japanese, spanish, french, german };

std::string_view theme_name(Theme theme);
std::optional<Theme> theme_from_name(std::string_view name);
std::string_view language_name(Language language);
std::optional<Language> language_from_name(std::string_view name);
// The UI language index (0 Korean ... 5 German) a choice names; none for system.
std::optional<std::uint8_t> ui_language_of(Language language);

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
    friend bool operator==(const Settings&, const Settings&) = default;
};

} // namespace vorna::core
