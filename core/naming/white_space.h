// Trimming and collapsing of Unicode white space in names the user types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

// The text without Unicode white space at either end.
std::string trim_white_space(std::string_view text);

// A typed name made tidy: runs of white space become one space, the result
// keeps at most 60 characters and no white space at either end; none when
// nothing is left.
std::optional<std::string> collapse_whitespace(std::string_view name);

} // namespace vorna::core
