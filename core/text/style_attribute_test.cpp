#include "core/text/style_attribute.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(FindStyleAttribute, FindsOnlyTheExactFirstSpelling) {
    const struct {
        std::string_view element;
        std::optional<std::size_t> expected;
    } cases[] = {
        {R"(<encoding style="application/x-gzip"/>)", 10},
        {R"(style="a" style="b")", 0},
        {R"(<encoding STYLE="application/x-gzip"/>)", std::nullopt},
        {R"(<encoding style = "application/x-gzip"/>)", std::nullopt},
        {R"(<encoding style='application/x-gzip'/>)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_style_attribute(c.element), c.expected) << c.element;
    }
}

} // namespace
} // namespace vorna::core
