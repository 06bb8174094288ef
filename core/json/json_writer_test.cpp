#include "core/json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/json_reader.h"

namespace vorna::core::json {
namespace {

JsonValue sample() {
    return JsonValue(JsonObject{
        {"name", "홈 \"폴더\""},
        {"count", 3},
        {"offset", -2},
        {"width", 224.0},
        {"items", JsonArray{JsonValue(true), JsonValue(), JsonValue(JsonObject{{"x", 0.5}})}},
        {"empty_list", JsonArray{}},
        {"empty_map", JsonObject{}},
    });
}

TEST(JsonWriter, PrettyLayoutIndentsTwoSpacesAndEndsWithoutLineBreak) {
    EXPECT_EQ(to_json_pretty(sample()).value(), R"({
  "name": "홈 \"폴더\"",
  "count": 3,
  "offset": -2,
  "width": 224.0,
  "items": [
    true,
    null,
    {
      "x": 0.5
    }
  ],
  "empty_list": [],
  "empty_map": {}
})");
    EXPECT_EQ(to_json_pretty(JsonArray{}).value(), "[]");
    EXPECT_EQ(to_json_pretty("top").value(), "\"top\"");
}

TEST(JsonWriter, CompactLayoutHasNoWhiteSpace) {
    EXPECT_EQ(to_json_compact(sample()).value(),
              R"({"name":"홈 \"폴더\"","count":3,"offset":-2,"width":224.0,)"
              R"("items":[true,null,{"x":0.5}],"empty_list":[],"empty_map":{}})");
    EXPECT_EQ(to_json_compact(JsonObject{{"a", JsonValue()}}).value(), R"({"a":null})");
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
    std::string text = "q\" b\\ \b\t\n\f\r \x01\x1f\x7f é/";
    EXPECT_EQ(to_json_compact(text).value(), R"("q\" b\\ \b\t\n\f\r \u0001\u001f)" "\x7f" R"( é/")");
    auto failed = to_json_compact(JsonArray{JsonValue(std::string("bad \xff"))});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text(), "text contains invalid UTF-8 characters");
}

TEST(JsonWriter, WritesTheShortestFloatThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {224.0, "224.0"},   {0.1, "0.1"},         {-0.0, "-0.0"},      {1e15, "1000000000000000.0"},
        {1e16, "1e16"},     {1.5e-7, "1.5e-7"},   {0.00001, "0.00001"}, {123456.789, "123456.789"},
        {1.5e300, "1.5e300"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_json_compact(c.value).value(), c.text);
        EXPECT_EQ(parse_json_value(c.text)->as_double(), c.value) << c.text;
    }
    JsonWriter narrow(JsonStyle::compact);
    narrow.floating(0.1f);
    EXPECT_EQ(narrow.take().value(), "0.1"); // shortest for a 32-bit value, not 0.10000000149011612
    EXPECT_EQ(to_json_compact(std::numeric_limits<double>::quiet_NaN()).value(), "null");
    EXPECT_EQ(to_json_compact(-INFINITY).value(), "null");
}

TEST(JsonWriter, WhatItWritesReadsBackEqual) {
    auto value = sample();
    EXPECT_EQ(parse_json_value(to_json_pretty(value).value()).value(), value);
    EXPECT_EQ(parse_json_value(to_json_compact(value).value()).value(), value);
}

} // namespace
} // namespace vorna::core::json
