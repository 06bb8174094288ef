// Deleting a tree without ever deleting something other than what was chosen,
// and the small guarded entry operations of the tool and model installers.
// Everything works through open folder descriptors and never follows a link.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fs/core_os.h"

namespace vorna::platform {

enum class DeleteOutcome {
    Deleted, // the entry and everything below it is gone
    Gone,    // it no longer existed
    Changed, // it was not the expected entry, or a folder was swapped during the walk
};

// Says whether the status read for the top entry is the entry the caller
// means; the context is the caller's own value, handed back unchanged.
using EntryCheck = std::function<bool(std::uint64_t context, const struct stat&)>;

// The name must be one plain component (see check_name_has_no_path).
// Children are deleted with context 1 and a check that accepts everything.
core::FsResult<DeleteOutcome> safe_delete_at(int dir, const char* name, std::uint64_t context,
                                             const EntryCheck& check);

// Removes an entry only while it still has the device, inode and file type
// recorded when this run created it.
core::FsResult<void> remove_created_entry(int dir, const char* name, core::FileIdentity expected,
                                          mode_t expected_type);

struct OpenedSubfolder {
    std::string name;
    core::FileIdentity identity;
    base::UniqueFd fd;
    base::UniqueFd parent;
};

// Opens a named subfolder without following links; takes over the parent descriptor.
core::FsResult<OpenedSubfolder> open_subfolder_nofollow(std::string name, base::UniqueFd parent);

// The name as C text for the calls that take one; a NUL inside it gives
// "올바르지 않은 이름: " and the name.
core::FsResult<std::string> name_to_c_text(std::string_view name);

// Accepts one plain file-name component only.
core::FsResult<void> check_name_has_no_path(std::string_view text);

} // namespace vorna::platform
