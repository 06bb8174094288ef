#include "base/percent_encoding.h"

#include <gtest/gtest.h>

namespace vorna::base {
namespace {

TEST(PercentEncoding, ComponentsKeepOnlyUnreservedBytes) {
    using namespace std::string_view_literals;
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a b/c~d", "a%20b%2Fc~d"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"100%", "100%25"},
        {"%25", "%2525"},
        {"?#[]@!$&'()*+,;=:", "%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A"},
        {"한", "%ED%95%9C"}, // three groups for one syllable
        {"é\x7f", "%C3%A9%7F"},
        {"\0\n"sv, "%00%0A"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(percent_encode_component(text), encoded) << text;
        EXPECT_EQ(percent_decode(percent_encode_component(text)), text) << text;
    }
}

TEST(PercentEncoding, PercentDecode) {
    EXPECT_EQ(percent_decode("My%20Docs"), "My Docs");
    EXPECT_EQ(percent_decode("a+b"), "a+b");
    EXPECT_EQ(percent_decode("%ed%95%9c"), "\xED\x95\x9C");
    // An escape is "%" and two digits: "%+A" is not one, though a number
    // parser would read "+A" as ten.
    for (const std::string_view broken : {"%", "%4", "%G0", "%-1", "%+A", "%\xED\x95\x9C", "%E9"})
        EXPECT_EQ(percent_decode(broken), std::nullopt) << broken;
    // Bytes that are not UTF-8 are refused only where a text must be one.
    EXPECT_EQ(percent_decode_bytes("caf%E9%00"), std::string("caf\xE9\0", 5));
    EXPECT_EQ(percent_decode_bytes("%+A"), std::nullopt);
}

TEST(PercentEncoding, ABrokenEscapeKeptIsItsOwnText) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"100%", "100%"}, {"%4", "%4"}, {"%zz%41", "%zzA"}, {"%%41", "%A"}, {"%+A", "%+A"}, {"a%2", "a%2"},
        {"%2541", "%41"}, // an escaped "%" is never read again
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(percent_decode_bytes(text, BrokenEscapes::keep), decoded) << text;
}

TEST(PercentEncoding, CallersChooseTheirExtraBytes) {
    EXPECT_EQ(percent_encode("/a b:c/~", "/:~"), "/a%20b:c/~");
    EXPECT_EQ(percent_encode("\xc3\xa9", "\xc3\xa9"), "%C3%A9"); // only ASCII bytes can be kept
}

} // namespace
} // namespace vorna::base
