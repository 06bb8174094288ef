#include "core/path_ops/path_containment.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vorna::core {
namespace {

TEST(PathInAnyFolder, ComparesNormalisedComponents) {
    struct Case {
        std::string_view path;
        std::vector<std::string> folders;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", {"/a"}, true},
        {"/a/b/c", {"/x", "/a/b"}, true},
        {"/a", {"/a"}, false}, // equal is not inside
        {"/a/", {"/a"}, false},
        {"/ab/c", {"/a"}, false}, // sibling sharing the prefix
        {"/a/b", {}, false},
        {"/a/../x", {"/a"}, false}, // ".." climbs out
        {"/a/b/../../a/c", {"/a"}, true},
        {"/a/./b", {"/a"}, true},
        {"/a//b", {"/a/"}, true},
        {"/../a/b", {"/a"}, true}, // ".." at the root stays there
        {"a/b", {"a"}, true},
        {"a/../../a/b", {"a"}, false},
        {"../a/b", {"a"}, false},
        {"a/b", {"/a"}, false}, // relative against absolute
        {"/a/b", {"a"}, false},
        {"/anything", {""}, true}, // empty folder stands for the root
        {"relative", {""}, false},
        {"/A/b", {"/a"}, false}, // no case folding
        {"C:\\data\\x", {"C:/data"}, true}, // drive paths: both separators
        {"C:/data/../x", {"C:\\data"}, false},
        {"D:\\data\\x", {"C:\\data"}, false},
        {"/C:/data/x", {"C:\\data"}, false}, // a POSIX folder named "C:" is no drive
        {"\\\\srv\\share\\x", {"\\\\srv\\share"}, true},
        {"\\\\srv\\other\\x", {"\\\\srv\\share"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_in_any_folder(c.path, c.folders), c.inside) << c.path;
}

TEST(JoinPathComponents, JoinsPlainComponentsAndRefusesEscapes) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(join_path_components("/base", Parts{"one", "two"}), "/base/one/two");
    EXPECT_EQ(join_path_components("/base/", Parts{"one/two"}), "/base/one/two");
    EXPECT_EQ(join_path_components("/base", Parts{}), "/base");
    EXPECT_EQ(join_path_components("", Parts{"rel"}), "/rel"); // the empty base is the root
    EXPECT_EQ(join_path_components("", Parts{}), "");
    EXPECT_EQ(join_path_components("/base", Parts{"..name", "a.."}), "/base/..name/a..");

    struct Refused {
        Parts parts;
        PathComponentError::Kind kind;
        std::string_view component;
    };
    const Refused refused[] = {
        {{"one", "/etc/passwd"}, PathComponentError::Kind::absolute, "/etc/passwd"},
        {{".."}, PathComponentError::Kind::parent, ".."},
        {{"a/../../b"}, PathComponentError::Kind::parent, "a/../../b"},
        {{"a/.."}, PathComponentError::Kind::parent, "a/.."},
    };
    for (const Refused& r : refused) {
        auto joined = join_path_components("/base", r.parts);
        ASSERT_FALSE(joined) << r.component;
        EXPECT_EQ(joined.error().kind, r.kind);
        EXPECT_EQ(joined.error().component, r.component);
    }
    EXPECT_EQ(join_path_components("/b", Parts{".."}).error().message(), "올바르지 않은 경로 요소: ..");
}

// Whatever join accepts lies inside its base as path_in_any_folder sees it,
// and what would climb out or replace the base is refused by join.
TEST(JoinPathComponents, AgreesWithPathInAnyFolder) {
    using Parts = std::vector<std::string>;
    struct Case {
        std::string base;
        Parts parts;
        std::optional<std::string> joined; // none: refused
    };
    const Case cases[] = {
        {"", {"rel"}, "/rel"},
        {"", {"a/b"}, "/a/b"},
        {"/", {"etc"}, "/etc"},
        {"/base", {"x\\..\\y"}, "/base/x\\..\\y"}, // a backslash is part of a POSIX name
        {"/base", {"C:\\x"}, "/base/C:\\x"},
        {"C:\\data", {"x"}, "C:\\data\\x"},
        {"C:\\data\\", {"x/y"}, "C:\\data\\x/y"},
        {"C:/data", {"x"}, "C:/data\\x"},
        {"C:", {"x"}, "C:\\x"},
        {"C:\\data", {"..\\escaped"}, std::nullopt},
        {"C:\\data", {"a\\..\\..\\b"}, std::nullopt},
        {"C:\\data", {"D:\\other"}, std::nullopt},
        {"C:\\data", {"\\root"}, std::nullopt},
        {"C:\\data", {"/root"}, std::nullopt},
        {"\\\\srv\\share", {"x"}, "\\\\srv\\share\\x"},
        {"\\\\srv\\share", {"..\\other"}, std::nullopt},
        {"", {".."}, std::nullopt},
        {"", {"/etc"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.parts.front());
        const auto joined = join_path_components(c.base, c.parts);
        EXPECT_EQ(joined.has_value(), c.joined.has_value());
        if (!joined || !c.joined) continue;
        EXPECT_EQ(*joined, *c.joined);
        EXPECT_TRUE(path_in_any_folder(*joined, std::vector<std::string>{c.base}));
    }
}

} // namespace
} // namespace vorna::core
