// Names that must stay one component where they are joined to a folder.
#pragma once

#include <expected>
#include <string_view>

#include "base/os_error.h"

namespace vorna::core {

// Success when the text is a single plain path component: not empty, not "."
// or "..", no '/' or '\\'. Otherwise the invalid-name failure of the text
// (invalid_name_error: "올바르지 않은 이름: " followed by the text in Korean).
std::expected<void, base::OsError> check_plain_file_name(std::string_view name);

} // namespace vorna::core
