// Replacing a file's bytes in one step: readers see the old file or the new
// one, never a part of it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

enum class Flush : bool { no = false, yes = true };

struct Replacement {
    // The file's bytes on the disk before the rename publishes them.
    Flush flush = Flush::no;
    // The folder flushed after the rename, so that the new name survives a
    // power cut too; a folder that cannot be flushed is not an error.
    bool sync_folder = false;
    // A fixed name for the temporary, in the path's folder, for a store whose
    // recovery looks for it there; a stale file at that name is removed first.
    // Empty: a name of this write's own.
    std::string temporary_name;
    // Called once the temporary holds the bytes, just before the rename (a
    // caller's test stops there to see that the path is still the old file).
    std::function<void()> before_rename;
};

// Writes the bytes to a temporary beside the path (".{name}.{pid}.{n}.tmp",
// or the fixed name given; created exclusively so that nothing already at
// that name, a link included, is written through), flushes it to the disk
// when asked, and renames it over the path. A failure removes the temporary
// and leaves the path as it was. The folder must exist.
FsResult<void> replace_file_via_temporary(const std::filesystem::path& path, std::string_view bytes,
                                          const Replacement& how);
inline FsResult<void> replace_file_via_temporary(const std::filesystem::path& path, std::string_view bytes,
                                                 Flush flush) {
    return replace_file_via_temporary(path, bytes, Replacement{.flush = flush});
}

} // namespace vorna::core
