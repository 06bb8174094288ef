// Fixed-width numbers read out of archive headers. The caller has checked
// that the bytes are there.
#pragma once

#include <cstdint>
#include <span>

namespace vorna::core {

inline std::uint32_t be16(std::span<const std::uint8_t> data, std::uint64_t at) {
    return (std::uint32_t{data[at]} << 8) | data[at + 1];
}
inline std::uint32_t be32(std::span<const std::uint8_t> data, std::uint64_t at) {
    return (be16(data, at) << 16) | be16(data, at + 2);
}
inline std::uint32_t le16(std::span<const std::uint8_t> data, std::uint64_t at) {
    return data[at] | (std::uint32_t{data[at + 1]} << 8);
}
inline std::uint32_t le32(std::span<const std::uint8_t> data, std::uint64_t at) {
    return le16(data, at) | (le16(data, at + 2) << 16);
}
inline std::uint64_t le64(std::span<const std::uint8_t> data, std::uint64_t at) {
    return std::uint64_t{le32(data, at)} | (std::uint64_t{le32(data, at + 4)} << 32);
}

} // namespace vorna::core
