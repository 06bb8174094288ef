#include "core/path_ops/path_containment.h"

#include <gtest/gtest.h>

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_in_any_folder(c.path, c.folders), c.inside) << c.path;
}

TEST(JoinPathComponents, JoinsPlainComponentsAndRefusesEscapes) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(join_path_components("/base", Parts{"one", "two"}), "/base/one/two");
    EXPECT_EQ(join_path_components("/base/", Parts{"one/two"}), "/base/one/two");
    EXPECT_EQ(join_path_components("/base", Parts{}), "/base");
    EXPECT_EQ(join_path_components("", Parts{"rel"}), "rel");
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

} // namespace
} // namespace vorna::core
