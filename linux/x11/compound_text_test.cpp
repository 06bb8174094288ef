// Compound text from input-method servers: the designations, segments and
// malformed input a server may send, each decoded as the web's decoders do.
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "linux/x11/compound_text.h"

namespace kelv::linux_platform {
namespace {

using namespace std::string_literals;

TEST(CompoundTextTest, DecodesDesignationsSegmentsAndMalformedInput) {
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain UTF-8 stays", "abc \xED\x95\x9C", "abc \xED\x95\x9C"},
        {"lone Latin-1 byte goes through G1", "\xE9", "é"},
        {"JIS X 0208 pair", "\x1b$(B\x30\x21", "亜"},
        {"JIS X 0208 pair in G1", "\x1b$)B\xB0\xA1", "亜"},
        {"truncated pair", "\x1b$(B\x30", "\xEF\xBF\xBD"},
        {"pair split across sets", "\x1b$(B\x1b$)C\x30\xB0\xA1", "\xEF\xBF\xBD가"},
        {"pair cut by a space", "\x1b$(B\x30 \x21", "\xEF\xBF\xBD \xEF\xBF\xBD"},
        {"JIS X 0208 uses the web's tilde", "\x1b$B\x21\x41", "～"},
        {"KS C 5601 pair", "\x1b$(C\x47\x51\x31\x5B", "한글"},
        {"KS C 5601 user rows are unmapped", "\x1b$(C\x49\x21", "\xEF\xBF\xBD"},
        {"GB 2312 pair", "\x1b$A\x56\x50", "中"},
        {"GB 2312 euro as on the web", "\x1b$A\x22\x63", "€"},
        {"unknown 94x94 set", "\x1b$(Z\x30\x21", "\xEF\xBF\xBD"},
        {"JIS X 0201 Roman", "\x1b(J\x5C\x7E" "a", "¥‾a"},
        {"JIS X 0201 Katakana", "\x1b(I\x31", "ｱ"},
        {"Greek", "\x1b-F\xE1", "α"},
        {"Thai vendor bytes are unmapped", "\x1b-T\xA1\xFC", "ก\xEF\xBF\xBD"},
        {"ISO 8859-16", "\x1b-f\xA4\xDE", "€Ț"},
        {"unsupported 96 set", "\x1b-Z\xE1", "\xEF\xBF\xBD"},
        {"UTF-8 segment", "\x1b%G\xC3\xBC\x1b%@x", "üx"},
        {"UTF-8 segment to the end, bad bytes replaced", "\x1b%Ga\xFF", "a\xEF\xBF\xBD"},
        {"extended segment", "\x1b%/1\x80\x83" "abcZ", "\xEF\xBF\xBDZ"},
        {"empty extended segment", "\x1b%/1\x80\x80Z", "Z"},
        {"extended segment longer than the input", "\x1b%/1\xFF\xFF" "ab", "\xEF\xBF\xBD"},
        {"extended segment without its length", "\x1b%/1\x80", ""},
        {"lone ESC at the end", "a\x1b", "a"},
        {"ESC inside intermediates at the end", "a\x1b$(", "a"},
        {"ESC with a bad final byte", "\x1b(\x09x", "\tx"},
        {"unknown escape ignored", "\x1b#5x", "x"},
        {"CSI skipped", "a\x9b" "1mb", "ab"},
        {"CSI at the end", "a\x9b" "1", "a"},
        {"controls dropped", "a\x01\x7F\x85" "b\n", "ab\n"},
        {"ASCII in G1 has no 0xA0", "\x1b)B\xA0\xC1", "\xEF\xBF\xBD" "A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ctext_to_utf8(c.in), c.out) << c.what;
    }
}

TEST(CompoundTextTest, AnyBytesGiveUtf8) {
    // Every two-byte tail after each designation, so lookups at the table
    // edges and truncations all run under the sanitizers.
    const std::string designations[] = {"\x1b$(B", "\x1b$)C", "\x1b$A", "\x1b-T", "\x1b(I", "\x1b%/0", "\x1b%G"};
    for (const auto& designation : designations) {
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; b += 7) {
                const std::string in = designation + static_cast<char>(a) + static_cast<char>(b);
                ASSERT_TRUE(vorna::base::is_valid_utf8(ctext_to_utf8(in))) << designation << a << ' ' << b;
            }
        }
    }
}

} // namespace
} // namespace kelv::linux_platform
