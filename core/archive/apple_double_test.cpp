#include "core/archive/apple_double.h"

#include <vector>

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

void put_be(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value, int width) {
    if (data.size() < at + width) data.resize(at + width);
    for (int i = width - 1; i >= 0; --i, value >>= 8) data[at + i] = static_cast<std::uint8_t>(value);
}

// A companion with one Finder information entry of `finder_length` bytes at
// offset 38, optionally followed by an attribute block.
std::vector<std::uint8_t> companion(std::uint32_t finder_length) {
    std::vector<std::uint8_t> data(38 + finder_length, 0);
    const std::uint8_t head[] = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), data.begin());
    put_be(data, 24, 1, 2);
    put_be(data, 26, 9, 4);
    put_be(data, 30, 38, 4);
    put_be(data, 34, finder_length, 4);
    return data;
}

// Finder information with an attribute block at 72 (38 + 32, rounded up to 4).
std::vector<std::uint8_t> with_attributes(std::uint16_t count, std::uint32_t value_length) {
    auto data = companion(200);
    data[72] = 'A', data[73] = 'T', data[74] = 'T', data[75] = 'R';
    put_be(data, 72 + 34, count, 2);
    put_be(data, 108, 200, 4);          // value offset
    put_be(data, 112, value_length, 4); // value length
    data[118] = 3;                      // name length
    return data;
}

TEST(AppleDouble, CompanionNames) {
    EXPECT_TRUE(is_apple_double_name("a/._b"));
    EXPECT_TRUE(is_apple_double_name("._x"));
    EXPECT_FALSE(is_apple_double_name("._"));
    EXPECT_FALSE(is_apple_double_name("a/.b"));
    EXPECT_FALSE(is_apple_double_name("._dir/file"));
}

TEST(AppleDouble, WellFormedness) {
    EXPECT_TRUE(is_well_formed_apple_double(companion(32)));
    EXPECT_TRUE(is_well_formed_apple_double(companion(40))); // no "ATTR" where the block would be
    EXPECT_TRUE(is_well_formed_apple_double(with_attributes(1, 38)));
    EXPECT_FALSE(is_well_formed_apple_double(with_attributes(1, 39))); // value one byte past the end
    EXPECT_FALSE(is_well_formed_apple_double(with_attributes(1025, 0)));

    std::vector<std::uint8_t> no_entries = companion(0);
    no_entries.resize(26);
    put_be(no_entries, 24, 0, 2);
    EXPECT_FALSE(is_well_formed_apple_double(no_entries));
    auto too_many = companion(32);
    too_many.resize(26 + 12 * 33, 0);
    put_be(too_many, 24, 33, 2);
    EXPECT_FALSE(is_well_formed_apple_double(too_many));
    auto past_end = companion(32);
    put_be(past_end, 34, 33, 4);
    EXPECT_FALSE(is_well_formed_apple_double(past_end));
    auto bad_version = companion(32);
    bad_version[5] = 1;
    EXPECT_FALSE(is_well_formed_apple_double(bad_version));
}

} // namespace
} // namespace vorna::core
