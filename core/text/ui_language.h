// The languages the user interface speaks and the ids of the catalog texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorna::core {

// Index of a UI language; the order is fixed and is the catalog's table order.
enum class UiLanguage : std::uint8_t {
    Korean = 0,
    English = 1,
    Japanese = 2,
    Spanish = 3,
    French = 4,
    German = 5,
};

inline constexpr std::size_t ui_language_count = 6;

// Index of a catalog text. Values from text_count upward are never texts
// (menus use them for separators and their own entries).
using TextId = std::uint16_t;

inline constexpr std::size_t text_count = 980;

// The language of a locale or language code ("ko_KR.UTF-8", "ja-JP", "de").
// Unknown codes give English.
UiLanguage language_from_code(std::string_view code);

} // namespace vorna::core
