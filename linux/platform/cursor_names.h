// The names of a cursor style in freedesktop cursor themes, which both
// display clients load cursors by.
#pragma once

#include <span>
#include <string_view>

#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

// The candidate names for the style, best first; themes differ in which of
// the old X cursor-font names and the newer CSS-like names they carry.
std::span<const std::string_view> cursor_icon_names(kelv::CursorStyle style);

} // namespace kelv::linux_platform
