// A hash of a text's bytes for the tables a listing builds over all its
// entries (distinct texts, row keys): eight bytes a load and one 128-bit
// multiply to fold each sixteen, about a third of the work of std::hash on a
// file name. Fixed, so that a table's layout is the same in every run; like
// std::hash it is no defence against texts made to collide.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorna::base {

namespace text_hash_detail {

__extension__ using Wide = unsigned __int128;

inline std::uint64_t fold_multiply(std::uint64_t a, std::uint64_t b) {
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

inline std::uint64_t load8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

inline std::uint64_t load4(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t k0 = 0xa0761d6478bd642fULL;
constexpr std::uint64_t k1 = 0xe7037ed1a0b428dbULL;
constexpr std::uint64_t k2 = 0x8ebc6af09c88c6e3ULL;

}  // namespace text_hash_detail

inline std::uint64_t text_hash(std::string_view text) {
    using namespace text_hash_detail;
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t seed = k0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (n <= 16) {
        if (n >= 8) {
            a = load8(p);
            b = load8(p + n - 8);
        } else if (n >= 4) {
            a = load4(p);
            b = load4(p + n - 4);
        } else if (n > 0) {
            a = (std::uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
        }
    } else {
        std::size_t at = 0;
        for (; at + 16 < n; at += 16) seed = fold_multiply(load8(p + at) ^ k1, load8(p + at + 8) ^ seed);
        a = load8(p + n - 16);
        b = load8(p + n - 8);
    }
    return fold_multiply(k1 ^ n, fold_multiply(a ^ k1, b ^ seed ^ k2));
}

}  // namespace vorna::base
