#include "core/scope/prepared_roots.h"

#include <utility>

#include <gtest/gtest.h>

#include "core/path/path.h"

namespace vorna::core {
namespace {

using Asked = std::vector<std::pair<std::string, std::string>>;

// Prepared once, the roots answer every path as the general tests do, and
// ask the same-entry question with the same texts, for every spelling a
// path or root can come in.
TEST(PreparedRootsTest, AnswerAsTheGeneralContainmentTests) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b", "/a"},
        {"/a/", "/a"},
        {"/ab", "/a"},
        {"//a//b/", "/a"},
        {"/a/b", "/a//"},
        {"/A/b", "/a"},
        {"/a/B/c", "/a/b"},
        {"/a", "/a/b/c"},
        {"/x/doc/ß", "/x/docss"},
        {"/x/Doc/ß", "/x/doc"},
        {"/x/\u212A/y", "/x/k"},
        {"/X/K/y", "/x/k"},
        {"/x/kz/y", "/x/k"},
        {"/y/k/z", "/x/k"},
        {"/é", "/É/x"},
        {"/É/x", "/é"},
        {"/", "/"},
        {"/a", "/"},
        {"", "/a"},
        {"/a", ""},
        {"relative/x", "relative"},
        {"Relative/x", "relative"},
        {"C:\\Users\\x", "c:\\users"},
        {"C:/Users", "/Users"},
        {"/Users/x", "C:\\Users"},
        {"\\\\srv\\share\\x", "\\\\SRV\\share"},
        {"/d/x\\b", "/d/x"},
    };
    for (const bool same_answer : {true, false}) {
        for (const auto& [path, root] : cases) {
            Asked general_asked;
            Asked prepared_asked;
            const auto same_into = [same_answer](Asked& asked) {
                return [&asked, same_answer](std::string_view prefix, std::string_view r) {
                    asked.emplace_back(prefix, r);
                    return same_answer;
                };
            };
            const std::vector<std::string> roots{root};
            const PreparedRoots prepared(roots);
            const ComparedPath compared(path);
            const std::string label = "'" + path + "' under '" + root + "'";
            EXPECT_EQ(prepared.hold_exactly(compared), path_within(path, root)) << label;
            EXPECT_EQ(prepared.hold_by(compared, same_into(prepared_asked)),
                      path_within_root_by(path, root, same_into(general_asked)))
                << label << " same " << same_answer;
            EXPECT_EQ(prepared_asked, general_asked) << label;
        }
    }
}

TEST(PreparedRootsTest, TriesEveryRootInOrder) {
    const std::vector<std::string> roots{"/one", "/Two", "/three/x"};
    const PreparedRoots prepared(roots);
    Asked asked;
    const SameEntry same = [&](std::string_view prefix, std::string_view root) {
        asked.emplace_back(prefix, root);
        return root == "/three/x";
    };
    EXPECT_TRUE(prepared.hold_exactly(ComparedPath("/three/x/y")));
    EXPECT_FALSE(prepared.hold_exactly(ComparedPath("/three/X/y")));
    EXPECT_TRUE(prepared.hold_by(ComparedPath("/THREE/x/y"), same));
    EXPECT_EQ(asked, (Asked{{"/THREE/x", "/three/x"}}));
    asked.clear();
    EXPECT_FALSE(prepared.hold_by(ComparedPath("/two/y"), same));
    EXPECT_EQ(asked, (Asked{{"/two", "/Two"}}));
}

} // namespace
} // namespace vorna::core
