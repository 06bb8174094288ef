// Replacing a file's bytes in one step: readers see the old file or the new
// one, never a part of it.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

enum class Flush : bool { no = false, yes = true };

// Writes the bytes to a temporary of this write's own beside the path
// (".{name}.{pid}.{n}.tmp", created exclusively so that nothing already at
// that name, a link included, is written through), flushes it to the disk
// when asked, and renames it over the path. A failure removes the temporary
// and leaves the path as it was. The folder must exist.
FsResult<void> replace_file_via_temporary(const std::filesystem::path& path, std::string_view bytes, Flush flush);

} // namespace vorna::core
