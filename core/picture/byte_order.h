// Little- and big-endian numbers read from picture bytes. The caller checks
// the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorna::core::bytes {

inline std::uint32_t u16_le(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8;
}
inline std::uint32_t u16_be(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 8 | std::uint32_t{b[at + 1]};
}
inline std::uint32_t u32_le(std::span<const std::uint8_t> b, std::size_t at) {
    return u16_le(b, at) | u16_le(b, at + 2) << 16;
}
inline std::uint32_t u32_be(std::span<const std::uint8_t> b, std::size_t at) {
    return u16_be(b, at) << 16 | u16_be(b, at + 2);
}
inline std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at, bool big_endian) {
    return big_endian ? u16_be(b, at) : u16_le(b, at);
}
inline std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at, bool big_endian) {
    return big_endian ? u32_be(b, at) : u32_le(b, at);
}

} // namespace vorna::core::bytes
