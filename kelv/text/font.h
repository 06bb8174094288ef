#pragma once
// The font choices a style names and the text system resolves; kept apart from the text
// system so style records can use them without pulling in the shaping machinery.

#include <cstdint>

namespace kelv {

enum class FontWeight : uint16_t { thin = 100, light = 300, normal = 400, medium = 500, semibold = 600, bold = 700, black = 900 };
enum class TextAlign : uint8_t { left, center, right };

}  // namespace kelv
