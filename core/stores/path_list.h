// Lists of folder paths kept by the stores (favourites, indexed folders,
// exclusions), compared the way the user sees paths: drive-letter and UNC
// paths without regard to letter case, all others byte for byte.
#pragma once

#include <span>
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

// Appends the path without its trailing separators unless that is empty or
// already in the list; returns whether it was appended.
bool push_unique_path(std::vector<std::string>& list, std::string_view path);

// Removes every entry equal to the path without its trailing separators;
// returns whether anything was removed.
bool remove_path(std::vector<std::string>& list, std::string_view path);

// The list without later duplicates (`same_path_text`), first ones kept in order.
std::vector<std::string> dedup_paths(std::span<const std::string> list);

} // namespace vorna::core
