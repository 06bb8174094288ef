// The platform whose conventions menus and application files follow.
#pragma once

#include <cstdint>

namespace vorna::core {

enum class PlatformStyle : std::uint8_t { mac = 0, windows = 1, linux = 2 };

} // namespace vorna::core
