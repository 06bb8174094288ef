#include "core/scope/prepared_roots.h"

#include <utility>

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "core/scope/path_forms.h"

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

// A folder clear of the roots has no child that either test holds, whatever
// the child's name: the names tried are the roots' own pieces in both letter
// cases. A folder at, above or below a root in any letter case is not clear.
TEST(PreparedRootsTest, NoChildOfAFolderClearOfTheRootsLiesInOne) {
    struct Case {
        std::string folder;
        std::string root;
        bool clear;
    };
    const Case cases[] = {
        {"/a/x", "/a/b/c", true},
        {"/a/bc", "/a/b/c", true},
        {"/a//x/", "/a/b/c", true},
        {"/d/x\\b", "/d/x", true},
        {"/Users/x", "C:\\Users", true},
        {"/\u00E9", "/e/x", true},
        {"/a/b", "/a/b/c", false},
        {"/A/B", "/a/b/c", false},
        {"/a//b/", "/a/b/c", false},
        {"/a", "/a/b/c", false},
        {"/a/b/c", "/a/B/c", false},
        {"/a/b/c/d", "/a/b/c", false},
        {"/x/\u212A", "/x/k/y", false},
        {"/x/k", "/x/\u212A/y", false},
        {"/\u00C9", "/e\u0301/x", false},
        {"/", "/a", false},
        {"/a", "/", false},
        {"/a", "", false},
        {"relative", "/relative/x", false},
    };
    const SameEntry same = [](std::string_view, std::string_view) { return true; };
    for (const Case& c : cases) {
        const std::vector<std::string> roots{c.root};
        const PreparedRoots prepared(roots);
        const std::string label = "'" + c.folder + "' beside '" + c.root + "'";
        EXPECT_EQ(prepared.clear_of(c.folder), c.clear) << label;
        if (!c.clear) continue;
        std::vector<std::string> names{"n"};
        for (const std::string& piece : path_components(c.root)) {
            names.push_back(piece);
            std::string upper = piece;
            for (char& ch : upper)
                ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
            names.push_back(std::move(upper));
        }
        for (const std::string& name : names) {
            const std::string child = join_path(c.folder, name);
            EXPECT_FALSE(prepared.hold_exactly(ComparedPath(child))) << label << " child " << child;
            EXPECT_FALSE(prepared.hold_by(ComparedPath(child), same)) << label << " child " << child;
        }
    }
    EXPECT_TRUE(PreparedRoots().clear_of("/a"));
}

} // namespace
} // namespace vorna::core
