#pragma once
// Paths are plain UTF-8 texts. These pure functions take them apart, compare,
// join and walk them, for POSIX paths ("/" separates) and for drive-letter and
// UNC paths from stored records ("/" and "\" both separate). None of them
// touches the file system or fails.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// At least two bytes, and either an ASCII letter and ":" or two backslashes.
bool is_windows_style_path(std::string_view path);
bool is_any_separator(char c);

// Length in bytes of the root ("/", "C:", "C:\", "\\server\share\"), with
// both "/" and "\" counted as separators; none for a relative path.
std::optional<std::size_t> path_root_len(std::string_view path);

// Backslash form, trailing separators trimmed, drive letter lower-cased.
// A backslash inside a POSIX name is not a separator: it becomes "/" here, so
// "/d/x\b" and "/d/x/b" stay apart (no other path yields a "/" in this form).
std::string normalize_path(std::string_view path);

// The comparison and map key of a path: `normalize_path`, then the full
// Unicode lower case for drive-letter and UNC paths. Two paths name the same
// item exactly when their keys are equal.
std::string path_key(std::string_view path);

// The path as the platform of its style spells it.
std::string native_path(std::string_view path);

// Runs of the style's own separator reduced to one; a UNC start stays.
std::string collapse_separators(std::string_view path);

// Whether path is base or lies below it, in native form, case-sensitively.
bool path_within(std::string_view path, std::string_view base);
// The same test on path keys.
bool path_key_within(std::string_view path, std::string_view base);

// The last component; a POSIX path treats "\" as an ordinary character.
std::string_view path_file_name(std::string_view path);
// The last component with "/" and "\" always both counted as separators.
std::string_view path_last_component(std::string_view path);
// The last dot and what follows it, or empty (".bashrc", "file." and "noext").
std::string_view dotted_extension(std::string_view name);

std::string join_path(std::string_view folder, std::string_view name);
// The same into a buffer the caller keeps, for joining many names.
void join_path_to(std::string_view folder, std::string_view name, std::string& out);

// The parent folder spelled as in path; none for a root or a relative path.
std::optional<std::string> path_parent(std::string_view path);

// The folders from the top (the root, or base when path lies within it) down
// to path.
std::vector<std::string> ancestor_chain(std::string_view path, std::optional<std::string_view> base = std::nullopt);

// `ancestor_chain` with the top root in front when base hides it: the folder
// columns of the columns view.
std::vector<std::string> hierarchy_columns(std::string_view path, std::string_view base);

// Appends each path that is not empty, not a bare root and not yet in the list
// by key; returns how many were appended.
std::size_t add_unique_paths(std::vector<std::string>& list, std::span<const std::string> paths);
bool contains_path_key(std::span<const std::string> list, std::string_view path);
// Removes, keeping the order of the rest, every element whose key is among those of paths.
void remove_paths_by_key(std::vector<std::string>& list, std::span<const std::string> paths);

}  // namespace vorna::core
