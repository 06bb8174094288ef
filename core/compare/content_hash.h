// The content digest of the folder comparison: two 64-bit values over every
// byte of a file, taken eight bytes at a time in four independent lanes so
// that a file costs a fraction of an instruction a byte. It only ever tells
// whether two files read in one run hold the same bytes (it is never stored
// or shown), so nothing outside this run depends on its values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorna::core {

struct ContentDigest {
    std::uint64_t h1 = 0;
    std::uint64_t h2 = 0;
    bool operator==(const ContentDigest&) const = default;
    // 32 lowercase hex digits, h1 first.
    std::string text() const;
};

class ContentHasher {
public:
    // The bytes in order; how they are split between calls does not matter.
    void update(const unsigned char* data, std::size_t size);
    ContentDigest finish() const;
    std::uint64_t total() const { return total_; }

private:
    void block(const unsigned char* data);

    std::array<std::uint64_t, 4> lanes_{0x9e3779b185ebca87ULL, 0xc2b2ae3d27d4eb4fULL, 0x165667b19e3779f9ULL,
                                        0x85ebca77c2b2ae63ULL};
    std::array<unsigned char, 32> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace vorna::core
