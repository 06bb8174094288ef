// The text forms in which scope code compares paths, and the prefix tests
// built on them. A path is a text; drive-letter and UNC paths (from settings
// written on other systems) compare without letter case, all others byte for
// byte. Nothing here touches the disk or fails.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// The path without its trailing separators. A drive-letter or UNC path loses
// trailing "/" and "\" but keeps the backslash of a drive root ("C:\\" gives
// "C:\"); a path made only of separators gives "/"; empty stays empty.
std::string trim_path_separators(std::string_view path);

// Both texts look like Windows paths (at least two bytes, each starting with
// two backslashes or with ":" as its second byte): equal path keys; otherwise
// equal bytes.
bool path_text_eq(std::string_view a, std::string_view b);

// `path_text_eq` of the two paths without their trailing separators.
bool same_path_text(std::string_view a, std::string_view b);

// Native form, separator runs collapsed, trailing "/" removed ("/" when only
// separators were there): the form the scope code compares.
std::string trimmed_native_path(std::string_view path);

// `trimmed_native_path` without letter case: ASCII lowered for ASCII text,
// otherwise decomposed, case-folded and decomposed again.
std::string fold_path_case(std::string_view path);

// The number of "/"-separated pieces, empty ones counted; 1 for "/".
std::size_t path_piece_count(std::string_view path);

// The names of the path in native form, empty pieces dropped (split at "\"
// for drive-letter and UNC paths, at "/" otherwise).
std::vector<std::string> path_components(std::string_view path);

// The text without any trailing "/" (so "/" gives "").
std::string_view without_trailing_slashes(std::string_view text);
// The text without any trailing "/" or "\" (so "/" and "\\" give "").
std::string_view without_trailing_separators(std::string_view text);

// What follows base in path when path is base or lies below it ("" when
// equal, else a text starting with "/"); trailing "/" of both ignored, so the
// base "/" holds every absolute path.
std::optional<std::string> strip_base_prefix(std::string_view path, std::string_view base);

} // namespace vorna::core
