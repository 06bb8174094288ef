#include "core/text/size_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace vorna::core {
namespace {

using enum UiLanguage;

TEST(FormatGroupedNumber, SeparatesGroupsOfThreeFromTheRight) {
    const struct {
        std::uint64_t number;
        char32_t separator;
        std::string_view expected;
    } cases[] = {
        {0, ',', "0"},
        {999, ',', "999"},
        {1000, ',', "1,000"},
        {1234567, ',', "1,234,567"},
        {std::numeric_limits<std::uint64_t>::max(), ',', "18,446,744,073,709,551,615"},
        {1234567, U'\u00A0', "1\u00A0234\u00A0567"},
        {100000, U'\u3001', "100\u3001000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_grouped_number(c.number, c.separator), c.expected) << c.number;
    }
}

// German and Spanish group with a point, where a comma would read as a
// fraction; French with a narrow no-break space.
TEST(FormatCount, GroupsAsTheLanguageWrites) {
    const struct {
        UiLanguage language;
        std::uint64_t number;
        std::string_view expected;
    } cases[] = {
        {UiLanguage::English, 1234567, "1,234,567"},
        {UiLanguage::Korean, 1234, "1,234"},
        {UiLanguage::Japanese, 999, "999"},
        {UiLanguage::German, 1234567, "1.234.567"},
        {UiLanguage::Spanish, 1000, "1.000"},
        {UiLanguage::French, 1234567, "1\u202F234\u202F567"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_count(c.language, c.number), c.expected) << c.expected;
}

TEST(FormatByteSize, UsesDecimalUnitsAndTheLanguagesForms) {
    const struct {
        UiLanguage language;
        std::uint64_t bytes;
        std::string_view expected;
    } cases[] = {
        {English, 0, "0 bytes"},
        {English, 1, "1 byte"},
        {English, 999, "999 bytes"},
        {Korean, 1, "1바이트"},
        {Japanese, 42, "42バイト"},
        {Spanish, 1, "1 byte"},
        {Spanish, 2, "2 bytes"},
        {French, 0, "0 octet"},
        {French, 1, "1 octet"},
        {French, 2, "2 octets"},
        {German, 1, "1 Byte"},
        {German, 0, "0 Bytes"},
        {Korean, 1000, "1KB"},
        {English, 1000, "1KB"},
        {Japanese, 1000, "1KB"},
        {English, 1500, "2KB"}, // ties go to the even digit
        {English, 2500, "2KB"},
        {English, 12'000, "12KB"},
        {English, 999'999, "1000KB"}, // the unit is chosen before rounding
        {English, 1'000'000, "1.0MB"},
        {English, 1'500'000, "1.5MB"},
        {English, 99'950'000, "100.0MB"}, // one decimal: below 100 before rounding
        {English, 123'456'789, "123MB"},
        {English, 5'000'000'000, "5.0GB"},
        {English, 5'000'000'000'000'000, "5000TB"},
        {German, 1'500'000, "1,5\u00A0MB"},
        {Spanish, 1'500'000, "1,5\u00A0MB"},
        {French, 1'500'000, "1,5\u00A0Mo"},
        {French, 12'000, "12\u00A0ko"},
        {French, 2'500'000'000'000, "2,5\u00A0To"},
        {German, 123'456'789, "123\u00A0MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_byte_size(c.language, c.bytes), c.expected)
            << "language " << static_cast<int>(c.language) << ", " << c.bytes << " bytes";
    }
}

} // namespace
} // namespace vorna::core
