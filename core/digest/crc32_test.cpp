#include "core/digest/crc32.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace vorna::core {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, KnownValuesAndPiecesAgreeWithTheWhole) {
    EXPECT_EQ(crc32_update(0, {}), 0u);
    EXPECT_EQ(crc32_update(0, bytes_of("123456789")), 0xCBF43926u);
    const std::string_view text = "The quick brown fox jumps over the lazy dog, and over the lazy dog again and again.";
    const std::uint32_t whole = crc32_update(0, bytes_of(text));
    EXPECT_EQ(whole, crc32_z(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        EXPECT_EQ(crc32_update(crc32_update(0, bytes_of(text.substr(0, cut))), bytes_of(text.substr(cut))), whole)
            << cut;
    }
}

// The folded path takes 16-byte multiples from 64 bytes on and leaves the
// tail to the tables: every length around those edges, at every alignment,
// from a fresh and a running register, against zlib.
TEST(Crc32, EveryLengthAndAlignmentMatchesTheTableForm) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> data(70'000);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
        for (std::size_t offset = 0; offset < 16; ++offset) {
            for (std::size_t length = 0; length < 300; ++length) {
                ASSERT_EQ(crc32_update(start, {data.data() + offset, length}),
                          crc32_z(start, data.data() + offset, length))
                    << "start " << start << " offset " << offset << " length " << length;
            }
        }
        EXPECT_EQ(crc32_update(start, {data.data() + 3, data.size() - 3}),
                  crc32_z(start, data.data() + 3, data.size() - 3));
    }
}

} // namespace
} // namespace vorna::core
