// The blank documents of the New menu as complete Office Open XML packages
// (ZIP archives), built into the program at build time.
#pragma once

#include <string_view>

namespace vorna::core {

std::string_view blank_word_package();         // one empty paragraph
std::string_view blank_workbook_package();     // one empty worksheet
std::string_view blank_presentation_package(); // one empty slide

} // namespace vorna::core
