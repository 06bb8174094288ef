// Private folders: the folders below the data folder are made one component at
// a time through open folder descriptors, never through a link, and refused
// when another user could change them; folders of this user in shared
// temporary places are made 0700 and their owner checked.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/os_error.h"
#include "base/unique_fd.h"
#include "core/fs/plain_file_name.h"

namespace vorna::platform {

// A folder refused because someone else could change what is in it.
struct SharedFolder {
    std::string shown_path;
    // True when the owner or mode failed a strict check, the owner is wrong or
    // the set-group-id bit is on; false when a lax check found a folder others
    // may write to (only the fallback looks at it).
    bool strict = true;

    base::OsError error() const;
};

struct FolderError {
    base::OsError error;
    std::optional<SharedFolder> shared; // set when the error is a refused folder

    FolderError(base::OsError os) : error(std::move(os)) {} // NOLINT: every OS error is a folder error
    FolderError(SharedFolder refused) : error(refused.error()), shared(std::move(refused)) {} // NOLINT
};

template <class T> using FolderResult = std::expected<T, FolderError>;

// Start-up: routes every ensure_folder below the data folder through
// secure_data_subfolder (once), then secures data/explorer and, when it is
// there, data/thumbs; their results are left to the later writes.
void install_data_folder_guard();

// Makes sure the folder exists below the data folder, every folder on the way
// created 0700 through descriptors and checked: the data folder's ancestors
// laxly (root or ours, not writable by others unless sticky), the data folder
// and everything below it strictly (ours, narrowed when others may write).
FolderResult<void> secure_data_subfolder(const std::filesystem::path& path);

// Second chance for a data folder below an ancestor others may write to: each
// folder from the data folder down must be a real folder of this user.
FolderResult<void> data_subfolder_fallback(const std::filesystem::path& path, const FolderError& error);

// Strict: owned by the effective user, no group or other write bit. Lax: owned
// by root or the effective user, and no such bit unless the sticky bit is set.
FolderResult<void> check_folder_owner_mode(int folder_fd, std::string_view shown_path, bool strict);

// Opens every component from "/" down without following links, checking each
// laxly (the last one strictly when asked); the caller owns the descriptor.
FolderResult<base::UniqueFd> open_verified_dir(const std::filesystem::path& path, bool strict_last);

// A work folder must be a real folder of this user with mode exactly 0700.
std::expected<void, base::OsError> check_private_work_dir(const std::filesystem::path& path);

// The path as text, or the invalid-name error when it is not UTF-8.
std::expected<std::string, base::OsError> path_to_string(const std::filesystem::path& path);

// Makes the last component of the path (missing parents plainly) as a 0700
// folder and checks it: a real folder of the effective user that neither group
// nor others may write to. An existing folder that passes is narrowed to 0700;
// one that fails is left as it is.
FolderResult<void> make_private_folder(const std::filesystem::path& path);

// This user's private folder in the shared temporary folder ("vorna-" and the
// real user id), made by make_private_folder.
FolderResult<std::filesystem::path> user_temp_folder();

// A new folder "<prefix>-XXXXXX" in `parent`, named by mkdtemp: an
// unpredictable name made with exclusive creation, so a folder or link that
// someone planted is never taken; 0700 and checked ours on a descriptor
// opened without following links. Shares and previews are made this way.
FolderResult<std::filesystem::path> make_unique_private_folder(const std::filesystem::path& parent,
                                                               std::string_view prefix);

} // namespace vorna::platform
