#pragma once
// The centred block a view shows when it has nothing to show: an icon in a rounded tile, a
// title and an optional line of explanation.

#include <optional>
#include <string>
#include <string_view>

#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::uikit {

// Root id "empty"; the message, when given, has the id "empty:message".
kelv::AnyElement empty_state(std::string_view icon_name, std::string title, std::optional<std::string> message,
                             const Palette& palette);

}  // namespace vorna::uikit
