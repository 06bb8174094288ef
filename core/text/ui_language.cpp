#include "core/text/ui_language.h"

#include "core/naming/unicode.h"

namespace vorna::core {

UiLanguage language_from_code(std::string_view code) {
    // Full lower-casing, so that odd spellings such as the Kelvin sign for K
    // still read as the code they look like.
    const std::string lowered = lower_case(code);
    std::string_view part = lowered;
    if (const std::size_t cut = part.find_first_of("_-"); cut != std::string_view::npos) {
        part = part.substr(0, cut);
    }
    if (part == "ko") {
        return UiLanguage::Korean;
    }
    if (part == "ja") {
        return UiLanguage::Japanese;
    }
    if (part == "es") {
        return UiLanguage::Spanish;
    }
    if (part == "fr") {
        return UiLanguage::French;
    }
    if (part == "de") {
        return UiLanguage::German;
    }
    return UiLanguage::English;
}

} // namespace vorna::core
