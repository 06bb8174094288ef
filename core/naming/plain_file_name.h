// Names that must stay one component where they are joined to a folder.
#pragma once

#include <expected>
#include <string_view>

#include "base/os_error.h"

namespace vorna::core {

// The start of the error every refused name carries, the name follows it.
inline constexpr std::string_view invalid_name_text = "올바르지 않은 이름: ";

// Success when the text is a single plain path component: not empty, not "."
// or "..", no '/' or '\\'. Otherwise an invalid-input error
// "올바르지 않은 이름: " followed by the text.
std::expected<void, base::OsError> check_plain_file_name(std::string_view name);

} // namespace vorna::core
