#include "core/text/ui_text.h"

#include "core/text/catalog_texts.h"

#include <cstdlib>

namespace vorna::core {

std::string_view ui_text(UiLanguage language, TextId id) {
    const auto table = static_cast<std::size_t>(language);
    if (table >= ui_language_count || id >= text_count) {
        std::abort(); // no caller asks for these; menu-only ids are handled before any lookup
    }
    return detail::catalog_texts[table][id];
}

} // namespace vorna::core
