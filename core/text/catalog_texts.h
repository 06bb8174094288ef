// The compiled catalog tables, defined in a source generated at build time
// from catalog.tsv. Code outside core/text reads them through ui_text.
#pragma once

#include "core/text/ui_language.h"

#include <string_view>

namespace vorna::core::detail {

extern const std::string_view catalog_texts[ui_language_count][text_count];

} // namespace vorna::core::detail
