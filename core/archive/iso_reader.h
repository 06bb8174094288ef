// ISO 9660 images: the primary volume descriptor, Joliet names, and in the
// primary tree the Rock Ridge names, kinds and relocated folders. Only
// locates members; their data is the `size` bytes at `extent` × 2048.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_source.h"

namespace vorna::core {

struct IsoMember {
    std::optional<std::int64_t> modified;
    std::string path;
    std::uint64_t extent = 0; // logical block of 2048 bytes
    std::uint64_t size = 0;   // 0 for folders
    bool is_dir = false;
    bool is_file = false; // neither a folder nor a link nor a special file

    bool operator==(const IsoMember&) const = default;
};

inline constexpr std::uint64_t iso_block_size = 2048;

// The members sorted by path. Folders nested deeper than 64 levels, larger
// than 64 MiB, or sharing an extent with one already read are listed without
// their contents.
FsResult<std::vector<IsoMember>> read_iso9660(ArchiveSource& source);

} // namespace vorna::core
