#include "ui/script/script_step.h"

#include <gtest/gtest.h>

#include "ui/script/script_testing.h"

namespace vorna::ui {
namespace {

using core::json::JsonValue;
using script_testing::json;

TEST(ScriptPlaceholders, ExpandRootThenItsLastNameThenTheSystemVolume) {
    struct Case {
        std::string_view text, root, expected;
    };
    const Case cases[] = {
        {"$ROOT/a", "/tmp/run-7/", "/tmp/run-7//a"},
        {"$UNIQ", "/tmp/run-7/", "run-7"},
        {"$UNIQ", "/", ""},
        {"$UNIQ", "", ""},
        {"$UNIQ", "C:\\data\\x", "x"},
        {"$UNIQ", "plain", "plain"},
        {"$ROOTS", "/r", "/rS"},
        {"$SYSTEM_VOLUMEtmp", "/r", "/tmp"},
        {"$ROOT/$UNIQ", "/t/$UNIQ", "/t/$UNIQ/$UNIQ"},
        {"$ROOT", "/a/$UNIQ", "/a/$UNIQ"},
        {"$ROOT+$ROOT", "/q", "/q+/q"},
        {"no placeholder", "/q", "no placeholder"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expand_script_placeholders(c.text, c.root), c.expected) << c.text << " with " << c.root;
    }
}

TEST(ScriptStepArguments, AreReadByJsonTypeOnly) {
    const JsonValue value = json(R"({"op": "sleep", "path": "$ROOT/x", "num": 5, "list": ["a", 3, "b"],
        "one": "$ROOT/o", "flag": true, "no": "true", "empty": ""})");
    const ScriptStep step(&value);
    EXPECT_EQ(step.op(), "sleep");
    EXPECT_EQ(step.path_arg("path", "/r"), "/r/x");
    EXPECT_EQ(step.path_arg("num", "/r"), std::nullopt);
    EXPECT_EQ(step.path_arg("list", "/r"), std::nullopt);
    EXPECT_EQ(step.path_arg("empty", "/r"), "");
    EXPECT_EQ(step.path_arg("missing", "/r"), std::nullopt);
    EXPECT_EQ(step.string_list_arg("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(step.string_list_arg("one").empty()) << "a single string is no list";
    EXPECT_EQ(step.path_list_arg("one", "/r"), (std::vector<std::string>{"/r/o"}));
    EXPECT_EQ(step.path_list_arg("list", "/r"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(step.is_true("flag"));
    EXPECT_FALSE(step.is_true("no"));
    EXPECT_EQ(step.flag_arg("missing"), std::nullopt);

    const ScriptStep none(nullptr);
    EXPECT_EQ(none.op(), "");
    EXPECT_EQ(none.path_arg("path", "/r"), std::nullopt);
    const JsonValue not_an_object = json("[1]");
    EXPECT_EQ(ScriptStep(&not_an_object).op(), "");
}

TEST(ScriptStepArguments, PathsOfOtherJsonTypesAreAbsent) {
    struct Case {
        std::string_view json;
        std::optional<std::string> path;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {"7", std::nullopt, {}},
        {"false", std::nullopt, {}},
        {"{\"a\": \"x\"}", std::nullopt, {}},
        {"null", std::nullopt, {}},
        {"[]", std::nullopt, {}},
        {"[\"$UNIQ/a\", 1, \"b\", null, [\"c\"]]", std::nullopt, {"run-3/a", "b"}},
        {"\"$UNIQ\"", "run-3", {"run-3"}},
    };
    for (const Case& c : cases) {
        const JsonValue value = json(R"({"paths": )" + std::string(c.json) + "}");
        EXPECT_EQ(ScriptStep(&value).path_arg("paths", "/tmp/run-3/"), c.path) << c.json;
        EXPECT_EQ(ScriptStep(&value).path_list_arg("paths", "/tmp/run-3/"), c.list) << c.json;
    }
}

TEST(ScriptStepArguments, CountsAreNonNegativeIntegersOnly) {
    struct Case {
        std::string_view json;
        std::optional<std::uint64_t> count;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"0", 0, 0.0},   {"100", 100, 100.0}, {"-1", std::nullopt, -1.0}, {"1.5", std::nullopt, 1.5},
        {"\"100\"", std::nullopt, std::nullopt}, {"null", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const JsonValue value = json(R"({"timeout_ms": )" + std::string(c.json) + "}");
        EXPECT_EQ(ScriptStep(&value).count_arg("timeout_ms"), c.count) << c.json;
        EXPECT_EQ(ScriptStep(&value).number_arg("timeout_ms"), c.number) << c.json;
    }
    const JsonValue empty_op = json(R"({"op": ""})");
    EXPECT_EQ(ScriptStep(&empty_op).op(), "");
}

TEST(ScriptLanguageCodes, AreTheSixLowerCaseCodesExactly) {
    EXPECT_EQ(script_language_from_code("ko"), core::UiLanguage::Korean);
    EXPECT_EQ(script_language_from_code("de"), core::UiLanguage::German);
    for (std::string_view code : {"KO", "kor", "", "ko-KR"}) EXPECT_EQ(script_language_from_code(code), std::nullopt) << code;
}

} // namespace
} // namespace vorna::ui
