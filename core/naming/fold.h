#pragma once
// The folded form of a text: the form in which names are matched and ordered,
// so that accents, letter case, full-width forms and the ideographic space
// no longer matter.
#include <string>
#include <string_view>

namespace vorna::core {

std::string fold_text(std::string_view text);

// The same into a buffer the caller keeps, for folding many texts.
void fold_text_to(std::string_view text, std::string& out);

// The fold by its full rules, without the shortcuts that fold_text takes for
// the code points most names are written in; the two always agree.
std::string fold_text_by_rules(std::string_view text);

// True when the folded query occurs in the folded text; an empty folded
// query is always contained.
bool folded_contains(std::string_view text, std::string_view query);

}  // namespace vorna::core
