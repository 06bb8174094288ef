#include "core/digest/crc32.h"

#include <zlib.h>

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vorna::core {

namespace {

#if defined(__x86_64__)

__attribute__((target("sse4.1"))) __m128i load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One 128-bit lane folded over the next 16 bytes.
__attribute__((target("pclmul,sse4.1"))) __m128i fold_into(__m128i lane, __m128i next, __m128i k) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x11), next), low);
}

// Folds 64 bytes at a time with carry-less products and reduces the last
// 128 bits to 32 (Barrett). Works on the inverted register, as the table
// form does inside; `length` is a multiple of 16, at least 64. The constants
// are the powers of x modulo the reflected gzip polynomial that the folds
// need, and the polynomial with its Barrett quotient.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t fold_crc32(std::uint32_t crc, const std::uint8_t* data,
                                                                  std::size_t length) {
    alignas(16) static constexpr std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static constexpr std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static constexpr std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static constexpr std::uint64_t poly[] = {0x01db710641, 0x01f7011641};

    __m128i x1 = load(data);
    __m128i x2 = load(data + 16);
    __m128i x3 = load(data + 32);
    __m128i x4 = load(data + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    data += 64;
    length -= 64;

    while (length >= 64) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, k, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, k, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, k, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, k, 0x00);
        x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x11), x5), load(data));
        x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, k, 0x11), x6), load(data + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, k, 0x11), x7), load(data + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, k, 0x11), x8), load(data + 48));
        data += 64;
        length -= 64;
    }

    // Four lanes into one.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold_into(x1, x2, k);
    x1 = fold_into(x1, x3, k);
    x1 = fold_into(x1, x4, k);
    while (length >= 16) {
        x1 = fold_into(x1, load(data), k);
        data += 16;
        length -= 16;
    }

    // 128 bits to 64, then Barrett down to 32.
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, k, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool has_carry_less_multiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#endif

std::uint32_t table_crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t length) {
    return static_cast<std::uint32_t>(crc32_z(crc, data, length));
}

} // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t length = bytes.size();
#if defined(__x86_64__)
    if (length >= 64 && has_carry_less_multiply()) {
        const std::size_t folded = length & ~std::size_t{15};
        crc = ~fold_crc32(~crc, data, folded);
        data += folded;
        length -= folded;
    }
#endif
    return length == 0 ? crc : table_crc32(crc, data, length);
}

} // namespace vorna::core
