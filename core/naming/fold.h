#pragma once
// The folded form of a text: the form in which names are matched and ordered,
// so that accents, letter case, full-width forms and the ideographic space
// no longer matter.
#include <string>
#include <string_view>

namespace vorna::core {

std::string fold_text(std::string_view text);

// True when the folded query occurs in the folded text; an empty folded
// query is always contained.
bool folded_contains(std::string_view text, std::string_view query);

}  // namespace vorna::core
