#include "core/json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace vorna::core::json {
namespace {

struct BadText {
    std::string text;
    std::string error;
};

TEST(JsonReader, RefusesMalformedTextNamingWhereTheFaultIs) {
    const BadText cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"}, // an encoded surrogate
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"1e999", "number out of range at line 1 column 5"},
        {"1e9223372036854775807", "number out of range at line 1 column 21"}, // the largest exponent
        {"1 2", "trailing characters at line 1 column 3"},
        {"{}\n  x", "trailing characters at line 2 column 3"},
        // Columns count characters, not bytes.
        {"\"한글\" x", "trailing characters at line 1 column 6"},
    };
    for (const auto& c : cases) {
        auto value = parse_json_value(c.text);
        ASSERT_FALSE(value.has_value()) << c.text;
        EXPECT_EQ(value.error().text(), c.error) << c.text;
    }
}

TEST(JsonReader, AllowsNestingUpTo128Levels) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parse_json_value(nested(128)).has_value());
    auto too_deep = parse_json_value(nested(129));
    ASSERT_FALSE(too_deep.has_value());
    EXPECT_EQ(too_deep.error().text(), "recursion limit exceeded at line 1 column 129");

    auto objects = std::string();
    for (int i = 0; i < 129; ++i) objects += "{\"a\":";
    objects += "1" + std::string(129, '}');
    EXPECT_EQ(parse_json_value(objects).error().message, "recursion limit exceeded");
}

TEST(JsonReader, KeepsTheKindOfEachNumber) {
    using Kind = JsonValue::Kind;
    struct Case {
        std::string text;
        Kind kind;
        double value;
    };
    const Case cases[] = {
        {"7", Kind::unsigned_integer, 7},
        {"-7", Kind::signed_integer, -7},
        {"7.0", Kind::floating, 7},
        {"7e0", Kind::floating, 7},
        {"-0.5E+1", Kind::floating, -5},
        {"18446744073709551615", Kind::unsigned_integer, 18446744073709551615.0},
        {"18446744073709551616", Kind::floating, 18446744073709551616.0}, // past 64 bits
        {"-9223372036854775808", Kind::signed_integer, -9223372036854775808.0},
        {"-9223372036854775809", Kind::floating, -9223372036854775809.0},
        {"1e-400", Kind::floating, 0}, // too small for a double: zero, not an error
        {"0.001e-9223372036854775808", Kind::floating, 0},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000001",
         Kind::floating, 0},
    };
    for (const auto& c : cases) {
        auto value = parse_json_value(c.text);
        ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().text();
        EXPECT_EQ(value->kind(), c.kind) << c.text;
        EXPECT_EQ(value->as_double(), c.value) << c.text;
    }
    EXPECT_EQ(parse_json_value("18446744073709551615")->as_unsigned(), 18446744073709551615u);
}

TEST(JsonReader, DecodesStringEscapesAndKeepsUtf8) {
    auto value = parse_json_value(R"("a\"b\\c\/d\b\f\n\r\t\u0041\u00e9\ud83d\ude00 é한")");
    ASSERT_TRUE(value.has_value()) << value.error().text();
    EXPECT_EQ(value->as_string(), "a\"b\\c/d\b\f\n\r\tAé😀 é한");
}

TEST(JsonReader, KeepsMemberOrderDuplicatesAndWhereEachValueBegan) {
    auto value = parse_json_value(" {\"b\": 1,\n \"a\": [true, null],\n \"b\": \"x\"} \r\n\t");
    ASSERT_TRUE(value.has_value()) << value.error().text();
    const auto& members = value->as_object();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].key, "b");
    EXPECT_EQ(members[1].key, "a");
    EXPECT_EQ(members[2].key, "b");
    EXPECT_EQ(*value->find("b"), JsonValue("x")); // the later entry
    EXPECT_EQ(value->find("missing"), nullptr);

    EXPECT_EQ(value->source_offset(), 1u);
    EXPECT_EQ(members[1].key_offset, 11u);
    EXPECT_EQ(members[1].value.source_offset(), 16u);
    EXPECT_EQ(members[1].value.as_array()[1].source_offset(), 23u);
    EXPECT_EQ(JsonValue(5).source_offset(), no_offset);
}

} // namespace
} // namespace vorna::core::json
