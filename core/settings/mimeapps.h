// The desktop's per-user MIME associations file ("mimeapps.list") as text:
// finding and setting the default application of a type in its
// "[Default Applications]" group, line by line, leaving every other line as
// it was. Also the comparison of desktop-entry ids.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

inline constexpr std::string_view default_applications_header = "[Default Applications]";

// The value of `key` in any "[Default Applications]" group (trimmed, a
// trailing ";" kept); none when absent or empty.
std::optional<std::string> mimeapps_find_line(std::string_view text, std::string_view key);

// The text with `key` set to `value` (or removed when none) in the first
// "[Default Applications]" group, which is added when missing. Every other
// line keeps its text byte for byte; line ends (with any carriage returns
// before them) become line feeds and the text ends with one.
std::string mimeapps_set_default(std::string_view text, std::string_view key, const std::optional<std::string>& value);

// Ids compare trimmed, without trailing ";", ignoring ASCII case; an absent
// id equals an empty one.
bool desktop_ids_equal(const std::optional<std::string>& a, const std::optional<std::string>& b);

} // namespace vorna::core
