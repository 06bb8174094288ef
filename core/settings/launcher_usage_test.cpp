#include "core/settings/launcher_usage.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(LauncherUsage, MacUseConversionShiftsTheEpoch) {
    EXPECT_EQ(use_from_mac_use(MacUse{.count = 2, .last = 0.0}).last, 978307200.0);
    EXPECT_EQ(use_from_mac_use(MacUse{.count = 2, .last = 1.5}).last, 978307201.5);
    Use never = use_from_mac_use(MacUse{.count = 3, .last = std::nullopt, .queries = {{"q", 4}}});
    EXPECT_EQ(never.last, -62135769600.0);
    EXPECT_EQ(never.count, 3u);
    EXPECT_EQ(never.queries, (QueryCounts{{"q", 4}}));
}

} // namespace
} // namespace vorna::core

namespace vorna::core {
namespace {

TEST(LauncherUsage, ReadsUseAndMacUse) {
    auto uses = json::from_json_slice<UsageMap>(
        R"({"b": {"count": 2, "last": 5, "queries": {"z": 1, "a": 2, "z": 3}}, "a": [1, 0.5], "b": [4, 1.0]})");
    ASSERT_TRUE(uses) << uses.error().text();
    ASSERT_EQ(uses->size(), 2u);
    EXPECT_EQ(uses->begin()->first, "a"); // byte order, whatever the file's order
    EXPECT_EQ(uses->at("a"), (Use{1, 0.5, {}}));
    EXPECT_EQ(uses->at("b"), (Use{4, 1.0, {}})); // the later entry wins

    auto queries = json::from_json_slice<Use>(R"({"count": 2, "last": 5, "queries": {"z": 1, "a": 2, "z": 3}})");
    EXPECT_EQ(queries->last, 5.0);
    EXPECT_EQ(queries->queries, (QueryCounts{{"a", 2}, {"z", 3}}));

    auto mac = json::from_json_slice<MacUsageMap>(R"({"k": {}, "m": {"last": null, "count": 3}, "n": [1, 2.5]})");
    ASSERT_TRUE(mac) << mac.error().text();
    EXPECT_EQ(mac->at("k"), MacUse{});
    EXPECT_EQ(use_from_mac_use(mac->at("m")), (Use{3, -62135769600.0, {}}));
    EXPECT_EQ(use_from_mac_use(mac->at("n")).last, 978307202.5);

    struct Bad {
        std::string_view text;
        std::string_view error_start;
    };
    const Bad bad[] = {
        {R"({"count": 1})", "missing field `last`"},
        {R"({"count": -1, "last": 1})", "invalid value: integer `-1`, expected u32"},
        {R"({"count": 1.5, "last": 1})", "invalid type: floating point `1.5`, expected u32"},
        {R"({"count": 4294967296, "last": 1})", "invalid value"},
        {R"([1])", "invalid length 1, expected struct Use with 3 elements"},
        {R"({"count": 1, "last": 1, "count": 2})", "duplicate field `count`"},
        {R"({"count": 1, "last": 1, "queries": {"q": -2}})", "invalid value"},
        {R"({"count": 1, "last": "x"})", "invalid type: string \"x\", expected f64"},
    };
    for (const Bad& b : bad) {
        auto read = json::from_json_slice<Use>(b.text);
        ASSERT_FALSE(read) << b.text;
        EXPECT_TRUE(read.error().text().starts_with(b.error_start)) << read.error().text();
    }
    EXPECT_FALSE(json::from_json_slice<UsageMap>("[]"));
}

TEST(LauncherUsage, WritesMapsInByteOrder) {
    UsageMap uses{{"b", Use{1, 2.5, {{"q", 1}}}}, {"a", Use{3, 4, {}}}};
    auto text = json::to_json_pretty(uses);
    EXPECT_EQ(*text, R"({
  "a": {
    "count": 3,
    "last": 4.0,
    "queries": {}
  },
  "b": {
    "count": 1,
    "last": 2.5,
    "queries": {
      "q": 1
    }
  }
})");
    EXPECT_EQ(json::from_json_slice<UsageMap>(*text), uses);
}

TEST(LauncherUsage, SearchRecordReadsBothSwitchNames) {
    struct Case {
        std::string_view text;
        std::optional<Search> expected; // none: an error
    };
    const Case cases[] = {
        {R"({"text": "a", "content": true})", Search{"a", true}},
        {R"({"contentHistory": false, "text": "b"})", Search{"b", false}},
        {R"(["c", true])", Search{"c", true}},
        {R"(["c"])", std::nullopt},
        {R"({"text": "a"})", std::nullopt},
        {R"({"text": "a", "content": true, "contentHistory": true})", std::nullopt},
    };
    for (const Case& c : cases) {
        auto read = json::from_json_slice<Search>(c.text);
        if (c.expected) {
            ASSERT_TRUE(read) << c.text << " -> " << read.error().text();
            EXPECT_EQ(*read, *c.expected);
        } else {
            EXPECT_FALSE(read) << c.text;
        }
    }
    EXPECT_EQ(json::from_json_slice<Search>(R"({"text": "a"})").error().text().substr(0, 23),
              "missing field `content`");
    EXPECT_EQ(*json::to_json_compact(Search{"x", true}), R"({"text":"x","content":true})");
    EXPECT_EQ(json_read_optional_search(json::JsonValue()).value(), std::nullopt);
    EXPECT_EQ(json_read_optional_search(*json::parse_json_value(R"(["s", false])")).value(), (Search{"s", false}));
}

} // namespace
} // namespace vorna::core
