// Full Unicode upper-case mapping of UTF-8 texts (language-neutral rules, so
// one character may become several: "ß" becomes "SS"). Invalid UTF-8
// sequences become U+FFFD. The lower-case mapping is lower_case in
// core/naming/unicode.h.
#pragma once

#include <string>
#include <string_view>

namespace vorna::core {

std::string upper_case(std::string_view text);

} // namespace vorna::core
