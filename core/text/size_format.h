// Texts for counts and byte sizes as the views show them.
#pragma once

#include "core/text/ui_language.h"

#include <cstdint>
#include <string>

namespace vorna::core {

// Decimal digits with `separator` between groups of three: 1234567 with ','
// gives "1,234,567". The separator may be any character of the BMP.
std::string format_grouped_number(std::uint64_t number, char32_t separator);

// A count grouped as the language writes it: "1,234" in Korean, English and
// Japanese, "1.234" in Spanish and German (where "1,234" would read as a
// fraction), "1 234" with a narrow no-break space in French.
std::string format_count(UiLanguage language, std::uint64_t number);

// A byte count in decimal units (1000 bytes to the kilobyte), up to TB:
// "999 bytes", "12KB", "1.5MB"; Spanish, French and German write "1,5 MB"
// with a no-break space.
std::string format_byte_size(UiLanguage language, std::uint64_t bytes);

} // namespace vorna::core
