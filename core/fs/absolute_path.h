// Absolute forms of paths for records that outlive the current folder.
#pragma once

#include <string>
#include <string_view>

namespace vorna::core {

// The current folder joined in front of a relative path, then cleaned without
// touching the disk: empty and "." components dropped, ".." kept (a link may
// stand before it), no trailing '/'. An empty path stays empty; when the
// current folder cannot be read the path comes back unchanged.
std::string absolute_path_text(std::string_view path);

} // namespace vorna::core
