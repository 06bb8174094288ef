// The name a copy or a new item takes when its own name is taken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorna::core {

// "{stem} ({n}){extension}", the extension being the last '.' and what follows
// unless that dot is the first or the last character.
std::string numbered_name(std::string_view name, std::uint64_t n);

} // namespace vorna::core
