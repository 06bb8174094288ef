// The launcher window's and the media player's texts by their fixed ids: ids
// 0 to 78 belong to the launcher, 79 to 94 to the media player (which asks for
// 80 to 84 and 89 to 91). The texts are rows of the catalog; the ids stay, so
// the callers keep asking by number.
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
