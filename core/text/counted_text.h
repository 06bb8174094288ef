// Texts with a count in them ("1 item", "2 items"). Beside such a text the
// catalog holds the form a language uses for a count it says in the
// singular; each language's rule picks the form for a count.
#pragma once

#include "core/text/placeholders.h"
#include "core/text/ui_language.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vorna::core {

// One: English, Spanish and German for 1, French for 0 and 1; Korean and
// Japanese have one form for every count, the other one.
enum class PluralForm : std::uint8_t { One, Other };

PluralForm plural_form(UiLanguage language, std::uint64_t count);

// The text of `id` in `language` with its placeholders filled. A counted
// text takes the form that the value of its count placeholder asks for
// (digits, perhaps grouped: "1,234"); without that value, the text itself.
std::string fill_text(UiLanguage language, TextId id, std::span<const PlaceholderArg> args);
std::string fill_text(UiLanguage language, TextId id, std::initializer_list<PlaceholderArg> args);

} // namespace vorna::core
