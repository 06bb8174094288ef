#include "core/scope/path_forms.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(PathForms, TrimPathSeparators) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\\\", "C:\\"}, {"C:", "C:"}, {"\\\\", "/"}, {"/a//", "/a"},
        {"/", "/"},         {"", ""},     {"C:/x/", "C:/x"}, {"a\\", "a\\"},
    };
    for (const auto& [path, trimmed] : cases) EXPECT_EQ(trim_path_separators(path), trimmed) << path;
}

TEST(PathForms, WindowsPathsCompareWithoutCaseOthersByBytes) {
    EXPECT_TRUE(path_text_eq("C:\\Users", "c:\\users"));
    EXPECT_TRUE(path_text_eq("\\\\Server\\Share", "\\\\server\\share"));
    EXPECT_FALSE(path_text_eq("/Users", "/users"));
    EXPECT_TRUE(same_path_text("/a/", "/a"));
    EXPECT_FALSE(same_path_text("/a/b", "/a/b/c"));
}

TEST(PathForms, TrimmedNativeAndFoldedForms) {
    const std::pair<std::string, std::string> trimmed[] = {
        {"//a//b/", "/a/b"}, {"///", "/"}, {"", ""}, {"c:/x//y", "C:\\x\\y"}, {"rel/", "rel"},
    };
    for (const auto& [path, form] : trimmed) EXPECT_EQ(trimmed_native_path(path), form) << path;

    EXPECT_EQ(fold_path_case("/Home/DOCS/"), "/home/docs");
    // Composed and decomposed writings fold alike; "ß" folds fully to "ss".
    EXPECT_EQ(fold_path_case("/Caf\u00C9"), fold_path_case("/cafe\u0301"));
    EXPECT_EQ(fold_path_case("/Stra\u00DFe"), fold_path_case("/STRASSE"));
}

TEST(PathForms, PiecesAndComponents) {
    EXPECT_EQ(path_piece_count("/"), 1u);
    EXPECT_EQ(path_piece_count("/a/b"), 3u);
    EXPECT_EQ(path_piece_count("/a//b"), 4u);
    EXPECT_EQ(path_components("//a//b/"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(path_components("/"), std::vector<std::string>{});
    EXPECT_EQ(path_components("c:/x\\y"), (std::vector<std::string>{"C:", "x", "y"}));
    EXPECT_EQ(path_components("/a\\b"), (std::vector<std::string>{"a\\b"}));
}

TEST(PathForms, StripBasePrefix) {
    struct Case {
        std::string path, base;
        std::optional<std::string> rest;
    };
    const Case cases[] = {
        {"/ab", "/a", std::nullopt}, {"/a/b", "/a/", "/b"}, {"/a", "/a", ""},
        {"/a/b", "/", "/a/b"},       {"/", "/", ""},        {"/b", "/a", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_base_prefix(c.path, c.base), c.rest) << c.path << " " << c.base;
}

} // namespace
} // namespace vorna::core
