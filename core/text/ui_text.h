// Lookup of the compiled six-language text catalog.
#pragma once

#include "core/text/ui_language.h"

#include <string_view>

namespace vorna::core {

// The text of `id` in `language`: a view into constant data that lives as
// long as the program. Constant time, no allocation. Only languages 0 to 5
// and ids below text_count (core/text/text_count.h) are valid.
std::string_view ui_text(UiLanguage language, TextId id);

} // namespace vorna::core
