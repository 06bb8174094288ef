// Which archive format a file is by its name, and the rules that make member
// names safe to show and to write. All pure text functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

// The format code; None (255) means the name is not an archive.
enum class ArchiveFormat : std::uint8_t {
    Zip = 0,
    Tar = 1,
    TarGz = 2,
    TarBz2 = 3,
    TarXz = 4,
    TarZst = 5,
    TarLzma = 6,
    TarZ = 7,
    SevenZ = 8,
    Rar = 9,
    Iso = 10,
    Ar = 11,
    Cpio = 12,
    Xar = 13,
    None = 255,
};

// Which reader walks a format's members.
enum class ArchiveReader : std::uint8_t { Zip, SevenZip, Rar, Tar, Iso, Legacy };

// What a tar is compressed with.
enum class TarCompression : std::uint8_t { None, Gzip, Bzip2, Xz, Zstd, Lzma, UnixCompress };

// One row per format. The readers check their formats' signatures
// themselves, and only ZIP is ever written, so neither is a column.
struct ArchiveFormatRow {
    ArchiveFormat format;
    // The name suffixes, lower case; the unused places are empty.
    std::array<std::string_view, 3> suffixes;
    ArchiveReader reader;
    TarCompression compression; // None unless the reader is Tar
};

// The rows in the order names are matched against their suffixes: the
// compressed tar forms before plain ".tar".
extern const std::array<ArchiveFormatRow, 14> archive_formats;

// The format's row; none for None.
const ArchiveFormatRow* archive_format_row(ArchiveFormat format);

ArchiveFormat archive_format_of(std::string_view path);

// The file name without its archive suffix ("Backup.Tar.Gz" gives "Backup"),
// as its bytes; the whole name when it has none, empty when the path has no
// file name.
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
