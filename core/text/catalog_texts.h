// The compiled catalog tables, defined in a source generated at build time
// from catalog.tsv. Code outside core/text reads them through ui_text.
#pragma once

#include "core/text/text_count.h"
#include "core/text/ui_language.h"

#include <cstddef>
#include <string_view>

namespace vorna::core::detail {

extern const std::string_view catalog_texts[ui_language_count][text_count];

// A counted text, the text of its singular form and the placeholder whose
// value is the count; sorted by `counted`.
struct CatalogOneForm {
    std::size_t counted;
    std::size_t one;
    std::string_view count_name;
};

extern const CatalogOneForm catalog_one_forms[];
extern const std::size_t catalog_one_form_count;

} // namespace vorna::core::detail
