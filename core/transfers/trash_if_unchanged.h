// Sending an item that must not have changed (the original after a move, a
// copy during Undo) to the Trash: it is first set aside in a work folder
// beside it, so nothing can take its place unnoticed, listed again, and
// handed to the Trash only when the listing still matches.
#pragma once

#include <functional>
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

namespace delete_result {
struct Deleted {};
// The delete stopped part-way: what is left of the item is back in its
// place, or still in the work folder at `held_path` when it could not go back.
struct PartlyDeleted {
    FsError error;
    std::optional<std::string> held_path;
};
// The delete failed and the item is no longer where it was looked for.
struct NotConfirmed {
    FsError error;
};
} // namespace delete_result

using DeleteIfUnchanged =
    std::variant<delete_result::Deleted, delete_result::PartlyDeleted, delete_result::NotConfirmed,
                 trash_result::NotVerified, trash_result::NotSetAside, trash_result::KeptAside>;

// The original of a move that no Trash can take, deleted for good the same
// way: set aside in a folder named `work_name`, listed there, and deleted
// there only while the listing matches and `copy_intact` still holds. While
// it is deleted it goes by the folder's own name inside it, so that a run
// killed half-way leaves the recovery a remnant the user agreed to lose, not
// an original to put back. Where nothing can be set aside (a share that
// refuses to rename a folder), it is checked and deleted in place.
// `identity` is the item's "device:inode".
DeleteIfUnchanged delete_if_unchanged(const LocalFileSystem& fs, const PlatformTrash& trash, std::string_view item,
                                      const std::optional<TreeManifest>& expected, std::string_view identity,
                                      std::string_view work_name, const std::function<bool()>& copy_intact);

} // namespace vorna::core
