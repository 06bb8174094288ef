// Renames that never replace an existing item. The kernel's no-replace rename
// decides who owns the target name; where a file system refuses that flag, an
// exclusively created placeholder takes its place.
#pragma once

#include <fcntl.h>

#include <string>

#include "core/fs/core_os.h"

namespace vorna::core {

// Pass as a folder descriptor to mean the current folder.
inline constexpr int current_folder = AT_FDCWD;

// Rename between two open folders (or the current folder). EXDEV gives kind
// CrossesDevices; an existing target fails with EEXIST or "대상이 이미 있습니다.".
FsResult<void> renameat_no_replace(const CoreOs& os, int from_dir, const std::string& from, int to_dir,
                                   const std::string& to);

// The same between two paths; a NUL byte fails with "경로에 널 문자가 있습니다.".
FsResult<void> rename_path_no_replace(const CoreOs& os, std::string_view from, std::string_view to);

// Also renames an item to another letter case of its own name (on a file
// system that ignores case) through a temporary name, rolling back on failure.
FsResult<void> rename_no_replace(const CoreOs& os, std::string_view from, std::string_view to);

} // namespace vorna::core
