#include "core/text/placeholders.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorna::core {
namespace {

struct FillCase {
    const char* what;
    std::string_view text;
    std::vector<PlaceholderArg> args;
    std::string_view expected;
};

TEST(FillPlaceholders, FollowsTheScanRules) {
    const FillCase cases[] = {
        {"fills a catalog text", "항목 {n}개", {{"n", "3"}}, "항목 3개"},
        {"replaces every occurrence", "{n} of {n}", {{"n", "7"}}, "7 of 7"},
        {"unknown name stays", "Delete {name}", {{"n", "1"}}, "Delete {name}"},
        {"no arguments at all", "Delete {name}", {}, "Delete {name}"},
        {"doubled braces keep one of each", "{{n}}", {{"n", "5"}}, "{5}"},
        {"unclosed brace keeps the rest", "a {n and more", {{"n", "5"}}, "a {n and more"},
        {"first of two equal names wins", "{n}", {{"n", "first"}, {"n", "second"}}, "first"},
        {"values are not scanned again", "{name}", {{"name", "{n}"}, {"n", "x"}}, "{n}"},
        {"spaces belong to the name", "{ n }", {{"n", "5"}}, "{ n }"},
        {"brace then text then placeholder", "{a{n}", {{"n", "5"}}, "{a5"},
        {"empty name is a name", "x{}y", {{"", "E"}}, "xEy"},
        {"empty braces without an empty name stay", "x{}y", {{"n", "5"}}, "x{}y"},
        {"names are case-sensitive", "{N}", {{"n", "5"}}, "{N}"},
        {"a name may hold a brace", "{{x}", {{"{x", "V"}}, "V"},
        {"empty template", "", {{"n", "5"}}, ""},
        {"no placeholders", "plain text", {{"n", "5"}}, "plain text"},
        {"several names in the language's order", "{month} {year}", {{"year", "2024"}, {"month", "March"}},
         "March 2024"},
        {"value longer than placeholder", "[{n}]", {{"n", "a much longer value"}}, "[a much longer value]"},
        {"brace at the very end", "end{", {{"n", "5"}}, "end{"},
    };
    for (const FillCase& c : cases) {
        EXPECT_EQ(fill_placeholders(c.text, c.args), c.expected) << c.what;
    }
}

} // namespace
} // namespace vorna::core
