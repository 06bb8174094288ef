// Putting an item that was set aside in a work folder (before handing it to
// the Trash) back under the name it came from. Neither operation replaces
// anything that has taken that name meanwhile, and neither deletes: when the
// rename back fails, the item stays in the work folder and the error names
// the place where it is kept, with the kind of the failed rename (for example
// AlreadyExists) so that callers can still sort errors by kind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/fs/local_file_system.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {

struct HeldItem {
    std::string held_path;   // the item inside the work folder
    std::string work_folder; // the work folder's path
    std::optional<std::string> prefix; // carried along unchanged for the caller
    std::optional<FsError> error;      // why it is still held (results only)
};

// Renames the held item back to the original path; on success the emptied
// work folder is removed (a failure of that is ignored) and the result is
// none. Otherwise the item as it is still held, with the error.
std::optional<HeldItem> put_back_held_item(const HeldItem& held, std::string_view original,
                                           const LocalFileSystem& fs);

// The same through a work folder's descriptors: the entry moves from the work
// folder back into the target folder under its own name. When an earlier
// error is given (the reason it had to go back), it is the result even after
// a successful put-back, and it is appended to the message of a failed one.
// `item_folder` names the place in the message when the work folder's own
// path can no longer be determined.
FsResult<void> put_back_into_place(const WorkFolder& work, std::string_view name, std::string_view item_folder,
                                   std::optional<FsError> earlier);

} // namespace vorna::core
