// The kernel's mount table of this process, read as text, and the one list
// of remote file-system types. Walking and listing folders on a remote file
// system is slow and such systems often ignore letter case, so scope walks
// stop where they enter one, saved workspaces leave them out, and the
// sidebar lists them as network places.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/os_error.h"
#include "core/fs/mount_lines.h"

namespace vorna::core {

// The types whose mounts count as remote, compared exactly: network file
// systems and the FUSE file systems that reach a server (sshfs, rclone).
// Other FUSE types, the desktop's virtual file system among them, are local.
bool is_remote_file_system(std::string_view type);

// Takes lines from the front of table until one describes a remote file
// system, and gives its decoded mount point; none at the end of the table.
// Lines with fewer than three fields are passed over.
std::optional<std::string> parse_mount_line(std::string_view& table);

// The remote mount points of table text in file order, repeats kept; none
// when the text is not valid UTF-8 as a whole.
std::vector<std::string> mount_points_of_table(std::string_view table);

// The remote mount points of the table at `table_path`, read afresh on every
// call; empty when it cannot be read, so every path then counts as local.
std::vector<std::string> read_mount_points(std::string_view table_path = self_mount_table_path);

// The mount points at or below the folder, or at or below its canonical
// path when one is given, in the order of the list, each once.
std::vector<std::string> mount_for_path(std::string_view folder, std::optional<std::string_view> canonical_folder,
                                        std::span<const std::string> mount_points);

// `mount_for_path` with the folder's real path (links resolved) as the
// canonical one, when it has one.
std::vector<std::string> mount_of_real_path(std::string_view folder, std::span<const std::string> mount_points);

} // namespace vorna::core
