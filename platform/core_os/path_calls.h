// Single calls on one path the program's own code makes outside the file
// operations: removing a file of its own (a socket, a result, a temporary)
// and a path with its links resolved. Each is one system call; callers off the window's thread, or
// whose path is the program's own and local, may make them directly.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/os_error.h"

namespace vorna::platform {

// Removes the directory entry (never a folder); the system's error when it fails.
std::expected<void, base::OsError> remove_entry(std::string_view path);

// The absolute path with every link and "." or ".." resolved; none when a part is missing.
std::optional<std::string> real_path(std::string_view path);

} // namespace vorna::platform
