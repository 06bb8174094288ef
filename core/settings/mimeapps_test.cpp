// mimeapps.list editing, desktop-id comparison and file URLs.
#include "core/settings/mimeapps.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

constexpr std::string_view dir = "inode/directory";

TEST(Mimeapps, FindsTheValueOnlyInsideTheDefaultApplicationsGroups) {
    const struct {
        std::string_view text;
        std::optional<std::string> value;
    } cases[] = {
        {"[Added Associations]\ninode/directory=other.desktop;\n", std::nullopt},
        {"[Default Applications]\n  inode/directory  =  a.desktop;  \r\n", "a.desktop;"},
        {"inode/directory=outside.desktop\n[Default Applications]\n", std::nullopt},
        {"[Default Applications]\ninode/directory=\n", std::nullopt},
        {"[Default Applications]\ntext/plain=t.desktop\n[Other]\n[Default Applications]\ninode/directory=b.desktop=x\n",
         "b.desktop=x"},
        {"[default applications]\ninode/directory=a.desktop\n", std::nullopt},
        {"# comment\n[Default Applications]\n# inode/directory=no\ninode/directory=first\ninode/directory=second\n",
         "first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mimeapps_find_line(c.text, dir), c.value);
    }
}

TEST(Mimeapps, SetsOrRemovesTheKeyInTheFirstGroupAndKeepsEveryOtherLine) {
    const struct {
        std::string_view text;
        std::optional<std::string> value;
        std::string_view expected;
    } cases[] = {
        {"", "v.desktop", "[Default Applications]\ninode/directory=v.desktop\n"},
        {"[Added Associations]\nx=y", "v", "[Added Associations]\nx=y\n\n[Default Applications]\ninode/directory=v\n"},
        {"# keep me\r\n[Default Applications]\r\ntext/plain=t\r\n", std::nullopt,
         "# keep me\n[Default Applications]\ntext/plain=t\n"},
        {"[Default Applications]\n inode/directory = a;\ninode/directory=b\nz=1\n", "c",
         "[Default Applications]\ninode/directory=c\nz=1\n"},
        {"[Default Applications]\ninode/directory=a\n# note\ninode/directory=b\n", std::nullopt,
         "[Default Applications]\n# note\n"},
        {"[Default Applications]\ntext/plain=t\n\n[Other]\nk=v\n", "n",
         "[Default Applications]\ntext/plain=t\ninode/directory=n\n\n[Other]\nk=v\n"},
        {"[Default Applications]\na=1\n[Default Applications]\ninode/directory=old\n", "new",
         "[Default Applications]\na=1\ninode/directory=new\n[Default Applications]\ninode/directory=old\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mimeapps_set_default(c.text, dir, c.value), c.expected);
    }
}

// Every line keeps its text; only its end becomes one line feed, so a second
// rewrite finds the same lines and changes nothing.
TEST(Mimeapps, RewritesLineEndsOnceAndKeepsTheLinesText) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"\r\r\r\r", "\n"},
        {"\r\n", "\n"},
        {"# one\r\n# two\n# three\r\r\n\r\r\n[Default Applications]\r\r\r\nk=v\r\n",
         "# one\n# two\n# three\n\n[Default Applications]\nk=v\n"},
        {"[Default Applications]\ninode/directory=a\r\r\nk=v\r\r", "[Default Applications]\nk=v\n"},
        {"# a\rb \r\n\tk = v \n# no end", "# a\rb \n\tk = v \n# no end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const std::string once = mimeapps_set_default(c.text, dir, std::nullopt);
        EXPECT_EQ(once, c.expected);
        EXPECT_EQ(mimeapps_set_default(once, dir, std::nullopt), once);
        const std::string set = mimeapps_set_default(c.text, dir, "v.desktop");
        EXPECT_EQ(mimeapps_set_default(set, dir, "v.desktop"), set);
    }
}

TEST(Mimeapps, DesktopIdsCompareNormalised) {
    EXPECT_TRUE(desktop_ids_equal("Foo.desktop;", "foo.desktop"));
    EXPECT_TRUE(desktop_ids_equal(std::nullopt, ";"));
    EXPECT_TRUE(desktop_ids_equal(std::nullopt, std::nullopt));
    EXPECT_FALSE(desktop_ids_equal(std::nullopt, "a.desktop"));
    EXPECT_FALSE(desktop_ids_equal("a.desktop", "a.desktop.x"));
}

} // namespace
} // namespace vorna::core
