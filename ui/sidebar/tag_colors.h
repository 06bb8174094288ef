// Colour tags: seven tag names that carry a colour. They are stored under
// their Korean names; the English names are accepted as input. The dot that
// stands for a tag in the sidebar, the listing rows and the panels.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/ui_language.h"
#include "kelv/element/element.h"
#include "uikit/palette.h"

namespace vorna::ui {

// The stored names of the colour tags, in the sidebar's order.
inline constexpr std::array<std::string_view, 7> color_tag_names = {"회색", "초록색", "보라색", "파란색",
                                                                     "노란색", "빨간색", "주황색"};

// The colour of a colour tag: its stored name, or an English colour name (any
// case, white space around it ignored); none for any other name.
std::optional<uikit::Rgba> tag_color(std::string_view name, bool dark);
// A 10 px round dot in the tag's colour, grey-toned for a tag without one.
kelv::AnyElement tag_color_dot(std::string_view name, const uikit::Palette& palette);

} // namespace vorna::ui
