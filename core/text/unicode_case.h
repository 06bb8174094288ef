// Full Unicode case mapping of UTF-8 texts (language-neutral rules, so one
// character may become several: "ß" upper-cases to "SS"). Invalid UTF-8
// sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace vorna::core {

std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);

} // namespace vorna::core
