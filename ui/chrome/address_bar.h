// The address bar: a breadcrumb of the focused pane's folders, or the title
// of a place that is not a folder; a click on its blank area or on the
// current folder turns it into a text input taking a typed path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorna::ui {

// The folder a typed address names: white space trimmed from both ends, and
// a leading "~" alone or before "/" or "\" replaced by the home folder.
// Empty when nothing but white space was typed.
std::string expand_typed_path(std::string_view typed, std::optional<std::string_view> home);

} // namespace vorna::ui
