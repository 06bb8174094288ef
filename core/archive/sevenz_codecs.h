// The coders of a 7z block (folder) as readers: Copy, LZMA and LZMA2 with the
// branch filters and Delta before them (liblzma's raw decoders under our
// memory limit), and 7z AES-256 (SHA-256 key stretching, CBC).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_limits.h"

namespace vorna::core {

struct SevenZipCoder {
    std::vector<std::uint8_t> id;
    std::vector<std::uint8_t> properties;
    std::uint64_t in_streams = 1;
    std::uint64_t out_streams = 1;
};

// Plain arrays, never destroyed: an archive may still be read on a worker
// that outlives main. A coder's id is compared with std::ranges::equal.
namespace sevenz_method {
inline constexpr std::array<std::uint8_t, 1> copy = {0x00};
inline constexpr std::array<std::uint8_t, 3> lzma = {0x03, 0x01, 0x01};
inline constexpr std::array<std::uint8_t, 1> lzma2 = {0x21};
inline constexpr std::array<std::uint8_t, 4> aes = {0x06, 0xF1, 0x07, 0x01};
} // namespace sevenz_method

// A decoding failure of a block; memory_limit when a dictionary asks more
// than allowed, password when the block is encrypted and none was given.
struct SevenZipCodecFailure {
    enum class Kind : std::uint8_t { Unsupported, MemoryLimit, PasswordRequired, Broken };
    Kind kind = Kind::Broken;
    FsError error;
};

// Builds the reader of one chain of single-stream coders, listed from the
// one that gives the block's output down to the one that reads the packed
// bytes, each with the size it puts out.
class SevenZipChain {
public:
    struct Link {
        const SevenZipCoder* coder;
        std::uint64_t unpack_size;
    };
    static std::expected<std::unique_ptr<ByteReader>, SevenZipCodecFailure>
    open(ByteReader& packed, const std::vector<Link>& chain, const std::optional<std::string>& password,
         std::uint64_t memory_limit, std::vector<std::unique_ptr<ByteReader>>& keep);
};

// The 7z AES key: SHA-256 over 2^power rounds of salt, UTF-16LE password and
// round number.
std::vector<std::uint8_t> sevenz_aes_key(std::span<const std::uint8_t> salt, std::string_view password,
                                         unsigned power);

} // namespace vorna::core
