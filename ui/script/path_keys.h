// Comparison keys for paths that follow links: two texts that reach the same
// item through different links get the same key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::ui {

// The absolute path with every link followed (invalid UTF-8 replaced); none
// when the system cannot resolve it.
std::optional<std::string> resolved_path(std::string_view path);

// `path_key` of the resolved path, or of the text itself when it does not resolve.
std::string canonical_path_key(std::string_view path);

// Keeps, in order, the entries whose canonical key is none of the removed paths' keys.
void remove_paths_by_canonical_key(std::vector<std::string>& paths, const std::vector<std::string>& removed);

// Resolved (or as given), trailing "/" and "\" dropped, then lower-cased
// with the full Unicode rules.
std::string folder_match_key(std::string_view path);

} // namespace vorna::ui
