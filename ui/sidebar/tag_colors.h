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

// An English colour name (any case, surrounding white space ignored) becomes
// its stored name; any other input comes back as it stands.
std::string canonical_color_tag_name(std::string_view name);
bool is_color_tag(std::string_view name);
// The colour's name in the language for a stored colour tag name, else the name.
std::string color_label_text(core::UiLanguage language, std::string_view name);

std::optional<uikit::Rgba> tag_color(std::string_view name, bool dark);
// A 10 px round dot in the tag's colour, grey-toned for a tag without one.
kelv::AnyElement tag_color_dot(std::string_view name, const uikit::Palette& palette);

} // namespace vorna::ui
