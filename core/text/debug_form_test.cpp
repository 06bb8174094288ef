#include "core/text/debug_form.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json_reader.h"

namespace vorna::core {
namespace {

struct Outcome {
    bool copied = false;
    std::string reason;
};

void append_debug_form(std::string& out, const Outcome& value) {
    if (!value.reason.empty()) {
        DebugTuple(out, "Refused").value(value.reason);
    } else {
        DebugRecord(out, "Dropped").field("copied", value.copied);
    }
}

TEST(DebugForm, QuotesTextsWithEscapes) {
    struct Case {
        std::string text;
        std::string form;
    };
    const std::vector<Case> cases = {
        {"plain", R"("plain")"},
        {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string("nul\0esc\x1b del\x7f", 13), R"("nul\u{0}esc\u{1b} del\u{7f}")"},
        {"\xc2\x85 next line", R"("\u{85} next line")"},
        {"한글 'é'", R"("한글 'é'")"},
        {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
    };
    for (const auto& c : cases) EXPECT_EQ(debug_quoted(c.text), c.form);
}

TEST(DebugForm, ShowsOptionalsListsPairsAndNumbers) {
    EXPECT_EQ(debug_form(std::optional<std::string>("x")), R"(Some("x"))");
    EXPECT_EQ(debug_form(std::optional<std::string>()), "None");
    EXPECT_EQ(debug_form(std::optional<int>(3)), "Some(3)");
    EXPECT_EQ(debug_form(std::optional<double>(5.0)), "Some(5.0)");
    EXPECT_EQ(debug_form(std::vector<std::string>{"a", "b"}), R"(["a", "b"])");
    EXPECT_EQ(debug_form(std::vector<int>{}), "[]");
    EXPECT_EQ(debug_form(std::optional(std::pair<std::string, std::string>("title", "1.0"))),
              R"(Some(("title", "1.0")))");
    EXPECT_EQ(debug_form(std::map<std::string, bool>{{"k", true}}), R"({"k": true})");
    EXPECT_EQ(debug_form(-12), "-12");
    EXPECT_EQ(debug_form(0.25f), "0.25");
    EXPECT_EQ(debug_form(true), "true");
}

TEST(DebugForm, ShowsRecordsAndVariantsOfTheirOwn) {
    EXPECT_EQ(debug_form(Outcome{.copied = true}), "Dropped { copied: true }");
    EXPECT_EQ(debug_form(Outcome{.reason = "no \"room\""}), R"(Refused("no \"room\""))");
    EXPECT_EQ(debug_form(std::optional<Outcome>(Outcome{})), "Some(Dropped { copied: false })");
    std::string bare;
    DebugRecord(bare, "Finished");
    EXPECT_EQ(bare, "Finished");
}

TEST(DebugForm, ShowsJsonValuesByKind) {
    auto value = json::parse_json_value(R"({"a": [1, -2, 2.5, null], "b": {"c": "x", "d": false}})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(debug_form(*value), R"(Object {"a": Array [Number(1), Number(-2), Number(2.5), Null], )"
                                  R"("b": Object {"c": String("x"), "d": Bool(false)}})");
    EXPECT_EQ(debug_form(json::JsonValue(5.0)), "Number(5.0)");
}

} // namespace
} // namespace vorna::core
