#include "core/naming/portable_name.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(PortableName, UsableAndUnusableNames) {
    const std::vector<std::string> usable = {
        "report.pdf", "com0",    "lpt10",       "nullable", "console", "com10", "보고서 최종.hwp",
        ".bashrc",    "a b",     std::string(255, 'x'),      "con-list.txt", "ΟΔΟΣ"};
    const std::vector<std::string> unusable = {
        "",          " ",           "\u3000\u00a0", ".",          "..",        "a\"b",      "a*b",
        "a/b",       "a:b",         "a<b",          "a>b",        "a?b",       "a\\b",      "a|b",
        "tab\there", "del\x7f",     "c1\u0085x",    "name ",      "name.",     std::string(256, 'x'),
        "nul.txt",   "COM1",        "aux",          "CON.txt",    "lpt1",      "Lpt9.tar.gz", "prn",
    };
    for (const std::string& name : usable) EXPECT_EQ(portable_name_issue(name), std::nullopt) << name;
    for (const std::string& name : unusable) EXPECT_EQ(portable_name_issue(name), NameIssue::unusable) << name;

    // The limit counts UTF-8 bytes, not characters: 85 three-byte syllables are
    // 255 bytes, one more is 258.
    std::string syllables;
    for (int i = 0; i < 85; ++i) syllables += "가";
    EXPECT_EQ(portable_name_issue(syllables), std::nullopt);
    EXPECT_EQ(portable_name_issue(syllables + "가"), NameIssue::unusable);
}

}  // namespace
}  // namespace vorna::core
