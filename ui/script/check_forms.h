// How the checks of an "expect" step read their values and write what they
// found: texts in double quotes, lists of texts in square brackets, numbers
// in their shortest form, and the readers of JSON lists the check families
// share.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/explorer/location.h"
#include "core/json/json_value.h"
#include "ui/script/script_step.h"

namespace vorna::ui {

// The text in double quotes: a backslash before '"' and '\', the escapes
// \t, \r, \n and \0, and \u{hex} for the other characters that cannot be shown.
std::string script_quoted(std::string_view text);
// The quoted texts separated by ", " inside square brackets; [] when empty.
std::string script_list_form(std::span<const std::string> texts);
// The shortest decimal that reads back as the same value; a whole number
// has no fraction part.
std::string script_number_form(double value);
inline std::string_view script_flag_form(bool flag) {
    return flag ? "true" : "false";
}

// The string elements of a JSON array, in order; other elements are skipped.
std::vector<std::string> json_string_list(std::span<const core::json::JsonValue> elements);
// The same, each with its placeholders expanded against the root.
std::vector<std::string> json_expanded_string_list(std::span<const core::json::JsonValue> elements,
                                                   std::string_view root);
// The key's array as an expanded string list; none when the step is no
// object, or the key is absent or not an array.
std::optional<std::vector<std::string>> expanded_list_at(const ScriptStep& step, std::string_view key,
                                                         std::string_view root);
// The key's array as its string elements as written; none as above.
std::optional<std::vector<std::string>> string_list_at(const ScriptStep& step, std::string_view key);

// Equal once every backslash is a slash and the trailing slashes are gone
// ("/" equals ""), byte for byte.
bool script_paths_equal(std::string_view a, std::string_view b);

// The folder's path; empty for a place that is no folder.
std::string location_folder_path(const core::Location& location);

// The failure of a condition this build cannot look at yet: it never passes
// unchecked.
std::string not_checkable_text(std::string_view key);

} // namespace vorna::ui
