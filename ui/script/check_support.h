// Small texts the scripted checks and steps share: which expected paths a
// check compares, separators made comparable, whether a path stays inside the
// scenario folder, and the wording of their failures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"

namespace vorna::ui {

// The entries that are empty or absolute ("/x", "C:...", "\\server..."), in
// order; only the leading characters are looked at.
std::vector<std::string> keep_absolute_paths(const std::vector<std::string>& paths);

// Every backslash becomes '/'.
std::string forward_slashes(std::string_view text);

// Every backslash becomes '/', then trailing slashes go: "a\b/" is "a/b",
// and a text of slashes only becomes empty.
std::string normalize_separators(std::string_view text);

// Whether the path (raw bytes, invalid UTF-8 replaced) lies inside the
// scenario folder as the path guard sees it.
bool inside_scenario_folder(std::string_view path_bytes, std::string_view scenario_folder);

// "{context}: {error}".
std::string format_with_error(std::string_view context, std::string_view error);
std::string format_with_error(std::string_view context, const base::OsError& error);

// "{name}가 설정되어 있지 않습니다": an environment variable a check needs is absent.
std::string not_set_message(std::string_view name);

// The folder colour step was given no "color".
std::string missing_color_message();

// The "clipboard_files" check could not read the system clipboard; the
// clipboard reports its errors as text.
std::string clipboard_read_error(std::string_view error);

} // namespace vorna::ui
