#include "core/text/utf8.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequence) {
    const struct {
        std::string_view bytes;
        std::string_view expected;
    } cases[] = {
        {"plain/폴더", "plain/폴더"},
        {"a\xFF" "b", "a\uFFFD" "b"},
        {"\xE2\x82", "\uFFFD"},                 // truncated three-byte sequence: one replacement
        {"\xE2\x82" "A", "\uFFFD" "A"},         // the byte that breaks it is kept
        {"\xC0\xAF", "\uFFFD\uFFFD"},           // overlong form
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.bytes), c.expected);
    }
}

} // namespace
} // namespace vorna::core
