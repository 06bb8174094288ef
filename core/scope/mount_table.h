// The mount points of remote file systems, read from the kernel's mount
// table of this process. Walking and listing such folders is slow and they
// often ignore letter case, so scope walks stop where they enter one. Local
// file systems (and FUSE types other than sshfs and rclone) are left out.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// The remote mount points of "/proc/self/mounts" in file order, repeats kept;
// read afresh on every call. Empty when the table cannot be read or is not
// valid UTF-8 as a whole, so every path then counts as local.
std::vector<std::string> read_mount_points();

// The same over the text of a mount table.
std::vector<std::string> mount_points_of_table(std::string_view table);

// Takes lines from the front of table until one describes a remote file
// system, and gives its mount point with the octal escapes of space, tab,
// line feed and backslash decoded; none at the end of the table. Lines with
// fewer than three fields are passed over.
std::optional<std::string> parse_mount_line(std::string_view& table);

// The length of the mount point when it is the path or one of its leading
// components (compared at a separator); none otherwise.
std::optional<std::size_t> mount_prefix_match(std::string_view path, std::string_view mount_point);

// The mount points at or below the folder, or at or below its canonical
// path when one is given, in the order of the list, each once.
std::vector<std::string> mount_for_path(std::string_view folder, std::optional<std::string_view> canonical_folder,
                                        std::span<const std::string> mount_points);

// `mount_for_path` with the folder's real path (links resolved) as the
// canonical one, when it has one.
std::vector<std::string> mount_of_real_path(std::string_view folder, std::span<const std::string> mount_points);

} // namespace vorna::core
