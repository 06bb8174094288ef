// Whether a byte string is well-formed UTF-8 text; environment values that
// are not are treated as absent.
#pragma once

#include <string_view>

namespace kelv::linux_platform {

bool is_valid_utf8(std::string_view text);

} // namespace kelv::linux_platform
