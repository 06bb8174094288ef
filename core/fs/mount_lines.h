// The kernel's mount table read as text: its lines, the fields of a line
// and their escapes, and which mount holds a path. The scope code lists the
// remote mounts from it; the copy asks which file system holds its source.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/os_error.h"

namespace vorna::core {

inline constexpr std::string_view self_mount_table_path = "/proc/self/mounts";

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

// The length of the mount point when it is the path or one of its leading
// components (compared at a separator); none otherwise.
std::optional<std::size_t> mount_prefix_match(std::string_view path, std::string_view mount_point);

// The type of the mount that holds the absolute path: of the last line
// whose decoded mount point is the path or one of its leading components
// (the kernel lists a mount after the one it is mounted on); none when no
// line has such a mount point and a type.
std::optional<std::string> mount_type_at(std::string_view table, std::string_view path);

} // namespace vorna::core
