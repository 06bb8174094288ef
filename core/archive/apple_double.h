// AppleDouble companions: the "._name" files that carry an item's macOS
// metadata. Extraction drops the well-formed ones whose item it wrote.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/fs/fs_error.h"

namespace vorna::core {

// The last "/"-separated component begins with "._" and has more after it.
bool is_apple_double_name(std::string_view path);

// Header, entry table, Finder information attribute block and every
// attribute record lie inside the data.
bool is_well_formed_apple_double(std::span<const std::uint8_t> data);

// The largest companion that is read to be checked; a larger one is not well
// formed.
inline constexpr std::uint64_t max_companion_bytes = 268435456; // 256 MiB

// The open file, read from where it stands, is a well-formed companion.
FsResult<bool> is_well_formed_apple_double_file(int fd);

} // namespace vorna::core
