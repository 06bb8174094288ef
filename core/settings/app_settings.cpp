#include "core/settings/app_settings.h"

namespace vorna::core {

std::optional<UiLanguage> ui_language_of(Language language) {
    if (language == Language::system) return std::nullopt;
    return static_cast<UiLanguage>(static_cast<std::uint8_t>(language) - 1);
}

std::vector<SearchSite> default_search_sites() {
    return {
        {"g", "Google", "https://www.google.com/search?q={query}"},
        {"gh", "GitHub", "https://github.com/search?q={query}"},
    };
}

} // namespace vorna::core
