#include "core/naming/unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace vorna::core {
namespace {

// The ASCII shortcut must give the property's own answer everywhere.
TEST(UnicodeWhiteSpace, AgreesWithThePropertyForEveryCodePoint) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        ASSERT_EQ(is_white_space(c), u_isUWhiteSpace(static_cast<UChar32>(c)) != 0) << std::hex << std::uint32_t(c);
    }
}

} // namespace
} // namespace vorna::core
