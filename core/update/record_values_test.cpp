#include "core/update/record_values.h"

#include <gtest/gtest.h>

#include "core/update/source_item.h"

namespace vorna::core {
namespace {

json::JsonValue parse(std::string_view text) {
    return *json::parse_json_value(text);
}

template <class T> std::string error_text(const std::expected<T, json::JsonError>& result) {
    return result ? "no error" : result.error().text();
}

TEST(UpdateRecordValues, OptionalInstallMode) {
    auto read = [](std::string_view text) { return json::from_json_value<OptionalInstallMode>(parse(text)); };
    EXPECT_EQ(read(R"("quiet")"), OptionalInstallMode::quiet);
    EXPECT_EQ(read(R"({"quiet": null})"), OptionalInstallMode::quiet);
    EXPECT_EQ(read(R"("prompt")"), OptionalInstallMode::prompt);
    struct Bad {
        std::string_view text;
        std::string_view error;
    };
    const Bad bad[] = {
        {R"({"quiet": true})", "invalid type: boolean `true`, expected unit variant"},
        {R"("Quiet")", "unknown variant `Quiet`, expected `prompt` or `quiet`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"quiet": null, "prompt": null})", "invalid value: map, expected map with a single key"},
        {"1", "invalid type: integer `1`, expected string or map"},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(error_text(read(b.text)), b.error) << b.text;
    auto with_true = parse("true");
    EXPECT_FALSE(optional_install_mode_from_name("quiet", &with_true));
    EXPECT_EQ(optional_install_mode_from_name("prompt"), OptionalInstallMode::prompt);
}

TEST(UpdateRecordValues, NumbersPathsAndOptionals) {
    EXPECT_EQ(u32_from_json_value(parse("7")), 7u);
    EXPECT_EQ(u32_from_json_value(parse("4294967295")), 4294967295u);
    EXPECT_EQ(error_text(u32_from_json_value(parse("7.0"))), "invalid type: floating point `7.0`, expected u32");
    EXPECT_EQ(error_text(u32_from_json_value(parse("4294967296"))),
              "invalid value: integer `4294967296`, expected u32");
    EXPECT_FALSE(u32_from_json_value(parse("-1")));
    EXPECT_FALSE(u32_from_json_value(parse("7e0")));

    EXPECT_EQ(json_read_path(parse(R"("/a\u00e9/b\"c")")).value(), std::filesystem::path("/a\xc3\xa9/b\"c"));
    EXPECT_EQ(error_text(json_read_path(parse("5"))), "invalid type: integer `5`, expected path string");

    EXPECT_EQ(json_read_optional_string(parse("null")).value(), std::nullopt);
    EXPECT_EQ(json_read_optional_string(parse(R"("")")).value(), "");
    EXPECT_FALSE(json_read_optional_string(parse("1")));
    EXPECT_EQ(json_read_optional(parse("null")).value(), std::nullopt);
    EXPECT_EQ(json_read_optional(parse(R"(["a", "b"])")).value(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(json_read_optional(parse(R"(["a", null])")));
}

TEST(UpdateRecordValues, SourceItem) {
    EXPECT_EQ(json::from_json_slice<SourceItem>(R"( {"identity": "1:2", "x": [1]} )"),
              (SourceItem{"1:2", std::nullopt}));
    EXPECT_EQ(json::from_json_slice<SourceItem>(R"(["1:2", "obj"])"), (SourceItem{"1:2", "obj"}));
    EXPECT_EQ(json::from_json_slice<SourceItem>(R"({"identity": "1:2", "object": null})"),
              (SourceItem{"1:2", std::nullopt}));
    EXPECT_EQ(error_text(json::from_json_slice<SourceItem>(R"({"object": "o"})")).substr(0, 26),
              "missing field `identity` a");
    EXPECT_FALSE(json::from_json_slice<SourceItem>(R"({"identity": "a", "identity": "b"})"));
    EXPECT_FALSE(json::from_json_slice<SourceItem>(R"({"identity": 5})"));

    json::JsonWriter writer(json::JsonStyle::compact);
    writer.begin_object();
    write_source_item_member(writer, SourceItem{"1:2", std::nullopt});
    writer.key("next");
    writer.null();
    writer.end_object();
    EXPECT_EQ(*writer.take(), R"({"source_item":{"identity":"1:2","object":null},"next":null})");
    EXPECT_EQ(*json::to_json_compact(std::optional<SourceItem>()), "null");
    SourceItem full{"3:4", "Folder:1:2:3"};
    EXPECT_EQ(json::from_json_slice<SourceItem>(*json::to_json_compact(full)), full);
}

} // namespace
} // namespace vorna::core
