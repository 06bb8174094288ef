// Sending an item that must not have changed (the original after a move, a
// copy during Undo) to the Trash: it is first set aside in a work folder
// beside it, so nothing can take its place unnoticed, listed again, and
// handed to the Trash only when the listing still matches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/fs/dir_handle.h"
#include "core/fs/local_file_system.h"
#include "core/transfers/platform_trash.h"

namespace vorna::core {

namespace trash_result {
struct Done {
    TrashTicket ticket;
    std::optional<std::string> warning;
};
// The item changed, or no listing was kept: it was left alone.
struct NotVerified {};
// The item stays where it was.
struct NotSetAside {
    TrashError error;
};
// The item left its place, but the Trash did not confirm taking it.
struct GoneNotConfirmed {
    TrashError error;
};
// The item could not be put back and is still in the work folder.
struct KeptAside {
    std::string held_path;
    std::string work_folder;
    std::optional<std::string> prefix; // the work folder's kind and creation time
    FsError error;
};
} // namespace trash_result

using TrashIfUnchanged = std::variant<trash_result::Done, trash_result::NotVerified, trash_result::NotSetAside,
                                      trash_result::GoneNotConfirmed, trash_result::KeptAside>;

// With a work-folder name (a transfer passes the name of its own work folder
// in the destination, whose recovery record stays until this returns), the
// item is set aside in a folder of that name, so that the recovery at the
// next start finds an original left there by a killed run and puts it back.
// Without one, the work folder gets a fresh name.
TrashIfUnchanged trash_if_unchanged(const LocalFileSystem& fs, const PlatformTrash& trash, std::string_view item,
                                    const std::optional<TreeManifest>& expected,
                                    std::string_view work_name = {});

} // namespace vorna::core
