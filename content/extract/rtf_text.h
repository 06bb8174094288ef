// Plain text of a Rich Text Format document in one forward pass with a
// stack of group states: visible text kept, breaks turned into line breaks,
// tables, pictures, headers and every "\*" destination left out.
#pragma once

#include <string>
#include <string_view>

namespace vorna::content {

// Never fails: bytes that are not RTF go through the same rules, so plain
// ASCII comes out unchanged.
std::string rtf_to_text(std::string_view bytes);

} // namespace vorna::content
