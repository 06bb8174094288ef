// Tag names as the user types and sees them: the stored form of a typed
// name, the two notions of sameness, and the seven colour tags, which name a
// colour in English or in Korean and are drawn as coloured dots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ui_language.h"

namespace vorna::core {

// The colour of a colour tag. Not the code of a folder label (FolderColor):
// orange comes last here.
enum class ColorLabel : std::uint8_t { Gray = 1, Green = 2, Purple = 3, Blue = 4, Yellow = 5, Red = 6, Orange = 7 };

// Lines trimmed of white space, blank ones dropped, the rest joined by one space.
std::string clean_tag_name(std::string_view text);
// Whether the names differ once folded and stripped of U+0020: the store's
// notion of one tag.
bool tag_names_differ(std::string_view a, std::string_view b);
// Whether the names denote one tag: equal when folded (spaces count), or the
// same colour in either language.
bool same_tag(std::string_view a, std::string_view b);
// An English colour name in any ASCII case, or a Korean one exactly, after
// trimming white space.
std::optional<ColorLabel> parse_color_label(std::string_view name);
// The colour's name in the language when the name is a colour tag.
std::optional<std::string> color_label_text(UiLanguage language, std::string_view name);
// The Korean name of an English colour name; any other name as passed in.
std::string canonical_color_tag(std::string_view name);
// The name, then for a colour its English and Korean names, without
// consecutive repeats: the spellings a tag may be stored under.
std::vector<std::string> tag_name_variants(std::string_view name);
// The English colour names in table order (Gray first, Orange last).
std::vector<std::string> english_color_names();

// The name without white space (by the Unicode definition) at either end.
std::string_view trim_tag(std::string_view name);

} // namespace vorna::core
