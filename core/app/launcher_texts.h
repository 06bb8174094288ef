// The fixed six-language texts of the launcher window and the media player,
// kept apart from the UI catalog: ids 0 to 78 belong to the launcher, 79 to 94
// to the media player (which asks for 80 to 84 and 89 to 91).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/ui_language.h"

namespace vorna::core {

inline constexpr std::size_t launcher_text_count = 95;

// The stored text: a view into constant data, found in constant time without
// allocating. An id from launcher_text_count upward, or a language outside
// the six, gives an empty text.
std::string_view launcher_text(UiLanguage language, std::uint8_t id);

} // namespace vorna::core
