// AppleDouble companions: the "._name" files that carry an item's macOS
// metadata. Extraction drops the well-formed ones whose item it wrote.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vorna::core {

// The last "/"-separated component begins with "._" and has more after it.
bool is_apple_double_name(std::string_view path);

// Header, entry table, Finder information attribute block and every
// attribute record lie inside the data.
bool is_well_formed_apple_double(std::span<const std::uint8_t> data);

} // namespace vorna::core
