#pragma once
#include <cstdint>

namespace vorna::core {

// The list columns, in their fixed order; a listing is sorted by one of them.
enum class ColumnKind : std::uint8_t { name, modified, kind, size, created, lastUsed, added, version, description, tags };

}  // namespace vorna::core
