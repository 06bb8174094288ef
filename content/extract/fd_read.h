// Reading from a descriptor that extraction owns: the size from its
// metadata, and reads that stop at a limit so a large or growing file never
// makes us allocate more than the caller allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorna::content {

// The bytes of a text as the fixed-width number readers take them.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline constexpr std::uint64_t document_size_limit = 64ull * 1024 * 1024;

// The size of the open file, or nothing when its metadata cannot be read.
std::optional<std::uint64_t> file_size_of(int fd);

// Up to `limit` bytes from the current offset; nothing on a read error.
std::optional<std::string> read_up_to(int fd, std::size_t limit);

// Exactly `length` bytes at `offset`; nothing when they are not all there.
std::optional<std::string> read_exactly_at(int fd, std::uint64_t offset, std::size_t length);

} // namespace vorna::content
