// What a transfer's failure on a share of the desktop's FUSE bridge reads,
// where the system's own words would mislead: "Input/output error" or "The
// item could not be found." for a share whose mount went away, and only
// "Input/output error" for a folder its server will not move within itself.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "core/fs/fs_error.h"
#include "core/fs/local_file_system.h"
#include "core/text/localized_message.h"

namespace vorna::core {

// A failure of work on `paths` (an item and where it goes): a server that
// stopped answering (a call that timed out); a share that was disconnected,
// when one of the paths lies on a share whose folder the bridge no longer
// shows (its mount went away) and the error is one a vanished mount gives.
// None for any other failure.
std::optional<LocalizedMessage> share_failure(const LocalFileSystem& fs, std::initializer_list<std::string_view> paths,
                                              const FsError& error);

// A folder's rename to `target` within one WebDAV share that its server
// refused, as the bridge reports a WebDAV server's refusal to move a collection:
// the server cannot move folders within itself. None for any other failure
// (a share disconnected meanwhile reads as such).
std::optional<LocalizedMessage> folder_move_refused(const LocalFileSystem& fs, std::string_view folder,
                                                    std::string_view target, const FsError& error);

} // namespace vorna::core
