// Path texts made absolute or resolved as far as the disk allows, and the
// comparison of two path texts by their keys.
#pragma once

#include <string>
#include <string_view>

namespace vorna::core {

// The current folder in front of a relative path, "." parts dropped, ".."
// kept, no link resolved; a trailing '/' stays. An empty path, or one whose
// current folder cannot be read, comes back unchanged.
std::string absolute_path_text(std::string_view path);

// The absolute path with its deepest existing folder resolved (links
// followed) and the names below it kept as written: a missing file or a final
// link keeps its own name. When nothing resolves, the absolute path.
std::string resolve_existing_prefix(std::string_view path);

// Whether two path texts name the same item by their path keys.
bool same_folded_path(std::string_view a, std::string_view b);

} // namespace vorna::core
