#include "core/settings/app_settings.h"

namespace vorna::core {

std::optional<UiLanguage> ui_language_of(Language language) {
    if (language == Language::system) return std::nullopt;
    return static_cast<UiLanguage>(static_cast<std::uint8_t>(language) - 1);
}

UiLanguage Settings::resolve_language(std::optional<std::string_view> override_code,
                                      std::optional<std::string_view> locale) const {
    static constexpr std::string_view codes[ui_language_count] = {"ko", "en", "ja", "es", "fr", "de"};
    if (override_code) {
        for (std::size_t i = 0; i < ui_language_count; ++i)
            if (*override_code == codes[i]) return static_cast<UiLanguage>(i);
    }
    if (auto chosen = ui_language_of(language)) return *chosen;
    if (locale) return language_from_code(*locale);
    return UiLanguage::Korean;
}

std::vector<SearchSite> default_search_sites() {
    return {
        {"g", "Google", "https://www.google.com/search?q={query}"},
        {"gh", "GitHub", "https://github.com/search?q={query}"},
    };
}

} // namespace vorna::core
