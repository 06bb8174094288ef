// CRC-32 of bytes fed in pieces, as gzip and ZIP store it (zlib's crc32),
// with the processor's carry-less multiply where it has one: extracting a
// large gzip archive checks every byte, and the table form costs about as
// much as the writes.
#pragma once

#include <cstdint>
#include <span>

namespace vorna::core {

// The CRC of `bytes` continued from `crc` (0 to start).
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);

} // namespace vorna::core
