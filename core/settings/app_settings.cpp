#include "core/settings/app_settings.h"

#include <array>

namespace vorna::core {
namespace {

constexpr std::array<std::string_view, 3> theme_names{"system", "light", "dark"};
constexpr std::array<std::string_view, 7> language_names{"system", "korean",  "english", "japanese",
                                                         "spanish", "french", "german"};

template <class E, std::size_t N>
std::optional<E> from_names(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

} // namespace

std::string_view theme_name(Theme theme) { return theme_names.at(static_cast<std::size_t>(theme)); }
std::optional<Theme> theme_from_name(std::string_view name) { return from_names<Theme>(theme_names, name); }
std::string_view language_name(Language language) { return language_names.at(static_cast<std::size_t>(language)); }
std::optional<Language> language_from_name(std::string_view name) {
    return from_names<Language>(language_names, name);
}

std::optional<std::uint8_t> ui_language_of(Language language) {
    if (language == Language::system) return std::nullopt;
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(language) - 1);
}

std::vector<SearchSite> default_search_sites() {
    return {
        {"g", "Google", "https://www.google.com/search?q={query}"},
        {"gh", "GitHub", "https://github.com/search?q={query}"},
    };
}

} // namespace vorna::core
