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

namespace vorna::core {

inline constexpr std::string_view self_mount_table_path = "/proc/self/mounts";

// The types whose mounts count as remote, compared exactly: network file
// systems and the FUSE file systems that reach a server (sshfs, rclone).
// Other FUSE types, the desktop's virtual file system among them, are local.
bool is_remote_file_system(std::string_view type);

// The whole table as text; an error when it cannot be read or is not valid
// UTF-8 as a whole.
std::expected<std::string, base::OsError> read_mount_table_text(std::string_view table_path = self_mount_table_path);

// The lines of mount-table text, one at a time; "\r\n" ends a line too.
class MountTableLines {
public:
    explicit MountTableLines(std::string_view text) : rest_(text) {}
    std::optional<std::string_view> next();
    // What the lines taken so far left of the text.
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Fields 2 and 3 of a line, as written: the mount point and the type (empty
// when the line has only two fields); none when it has fewer. Only ASCII
// white space separates: the kernel escapes space, tab and line feed inside
// a field but writes every other character as it is.
struct MountFields {
    std::string_view mount_point;
    std::string_view type;
};
std::optional<MountFields> mount_fields(std::string_view line);

// A field with the kernel's four escapes ("\040" space, "\011" tab, "\012"
// line feed, "\134" backslash) turned back into their characters, in one
// pass: "\134040" is a backslash followed by "040".
std::string decode_mount_field(std::string_view field);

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
