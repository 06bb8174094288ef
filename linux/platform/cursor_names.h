// The names of a cursor style in freedesktop cursor themes, which both
// display clients load cursors by.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kelv/platform/platform_types.h"

namespace kelv::linux_platform {

// The candidate names for the style, best first; themes differ in which of
// the old X cursor-font names and the newer CSS-like names they carry.
std::span<const std::string_view> cursor_icon_names(kelv::CursorStyle style);

// The style's shape in the Wayland cursor-shape protocol (wp_cursor_shape_device_v1).
std::uint32_t cursor_shape_code(kelv::CursorStyle style);

// Names as cursor warnings list them: ["text", "xterm"].
std::string quoted_cursor_names(std::span<const std::string_view> names);

// The style's name as log lines show it ("Arrow", "IBeam", ...).
std::string_view cursor_style_name(kelv::CursorStyle style);

} // namespace kelv::linux_platform
