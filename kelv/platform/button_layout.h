#pragma once
// The desktop's title-bar button layout text ("menu:minimize,maximize,close")
// read into the framework's WindowButtonLayout.

#include <expected>
#include <string_view>

#include "kelv/platform/error.h"
#include "kelv/platform/platform_types.h"

namespace kelv {

// The text before the one ':' is the left side, the text after it the right
// side; names are comma separated and may carry blanks around them.
// "minimize", "maximize" and "close" take a slot in order; the desktop's
// other names ("menu", "appmenu", "icon", "spacer") and empty names take none.
// Any other name, a side with more than three buttons, or a text without
// exactly one ':' is an error.
[[nodiscard]] std::expected<WindowButtonLayout, Error> parse_button_layout(std::string_view text);

}  // namespace kelv
