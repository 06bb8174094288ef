// Which archive format a file is by its name, and the rules that make member
// names safe to show and to write. All pure text functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

// The format code; 255 means the name is not an archive.
using ArchiveFormat = std::uint8_t;

namespace archive_format {
inline constexpr ArchiveFormat zip = 0;
inline constexpr ArchiveFormat tar = 1;
inline constexpr ArchiveFormat tar_gz = 2;
inline constexpr ArchiveFormat tar_bz2 = 3;
inline constexpr ArchiveFormat tar_xz = 4;
inline constexpr ArchiveFormat tar_zst = 5;
inline constexpr ArchiveFormat tar_lzma = 6;
inline constexpr ArchiveFormat tar_z = 7;
inline constexpr ArchiveFormat seven_z = 8;
inline constexpr ArchiveFormat rar = 9;
inline constexpr ArchiveFormat iso = 10;
inline constexpr ArchiveFormat ar = 11;
inline constexpr ArchiveFormat cpio = 12;
inline constexpr ArchiveFormat xar = 13;
inline constexpr ArchiveFormat none = 255;
} // namespace archive_format

ArchiveFormat archive_format_of(std::string_view path);

// The file name without its archive suffix ("Backup.Tar.Gz" gives "Backup");
// the whole name when it has none, empty when the path has no file name.
std::string archive_stem(std::string_view path);

// The only way a member name becomes a path: the kept components joined with
// "/", or nothing for a name that could leave the destination (absolute,
// "..", a drive or stream ":", a NUL byte) or names nothing at all.
std::optional<std::string> sanitize_entry_path(std::string_view name);

// A single plain name that sanitize_entry_path keeps unchanged.
bool is_safe_item_name(std::string_view name);

// The path of the item an AppleDouble companion ("._name", also under
// "__MACOSX/") describes, when that path is safe.
std::optional<std::string> apple_double_target(std::string_view path);

} // namespace vorna::core
