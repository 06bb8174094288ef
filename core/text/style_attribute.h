// Finding the style attribute of an encoding element in an archive's XML
// table of contents.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorna::core {

// Byte position of the first exact, case-sensitive `style="` in `element`.
// The attribute's value starts seven bytes later and runs to the next '"'.
std::optional<std::size_t> find_style_attribute(std::string_view element);

} // namespace vorna::core
