#include "core/path/path.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

struct PathForm {
    std::string input;
    std::string normalized;
    std::string key;
    std::string native;
    std::string file_name;
    std::optional<std::string> parent;
};

TEST(PathModel, FormsOfOnePath) {
    const std::vector<PathForm> table = {
        {"", "", "", "", "", std::nullopt},
        {"/", "\\", "\\", "/", "", std::nullopt},
        {"//", "", "", "//", "", std::nullopt},
        {"/home/user/", "\\home\\user", "\\home\\user", "/home/user/", "user", "/home"},
        {"/Home/User//Docs/", "\\Home\\User\\\\Docs", "\\Home\\User\\\\Docs", "/Home/User//Docs/", "Docs", "/Home/User/"},
        {"C:", "c:", "c:", "C:", "C:", std::nullopt},
        {"C:\\", "c:\\", "c:\\", "C:\\", "C:", std::nullopt},
        {"C:/Users/Foo/", "c:\\Users\\Foo", "c:\\users\\foo", "C:\\Users\\Foo\\", "Foo", "C:/Users"},
        {"C:\\Users", "c:\\Users", "c:\\users", "C:\\Users", "Users", "C:\\"},
        {"\\\\Server\\Share", "\\\\Server\\Share\\", "\\\\server\\share\\", "\\\\Server\\Share", "Share", std::nullopt},
        {"\\\\Server\\Share\\Dir\\", "\\\\Server\\Share\\Dir", "\\\\server\\share\\dir", "\\\\Server\\Share\\Dir\\", "Dir",
         "\\\\Server\\Share\\"},
        {"\\\\Server\\", "\\\\Server", "\\\\server", "\\\\Server\\", "Server", std::nullopt},
        {"//server/share/x", "\\\\server\\share\\x", "\\\\server\\share\\x", "//server/share/x", "x", "//server/share/"},
        {"docs/a/", "docs\\a", "docs\\a", "docs/a/", "a", std::nullopt},
        {"D:\\Ünï\\Är", "d:\\Ünï\\Är", "d:\\ünï\\är", "D:\\Ünï\\Är", "Är", "D:\\Ünï"},
        // Full Unicode lower case, final sigma included, for drive-letter paths.
        {"E:\\ΟΔΟΣ", "e:\\ΟΔΟΣ", "e:\\οδος", "E:\\ΟΔΟΣ", "ΟΔΟΣ", "E:\\"},
    };
    for (const PathForm& row : table) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(normalize_path(row.input), row.normalized);
        EXPECT_EQ(path_key(row.input), row.key);
        EXPECT_EQ(native_path(row.input), row.native);
        EXPECT_EQ(path_file_name(row.input), row.file_name);
        EXPECT_EQ(path_parent(row.input), row.parent);
    }
}

TEST(PathModel, BackslashInsidePosixNameIsNotASeparator) {
    // Before this was mended, both paths had the key \d\x\b: a listing lost a
    // row and the tags of one item moved with the other.
    EXPECT_NE(path_key("/d/x\\b"), path_key("/d/x/b"));
    EXPECT_NE(path_key("/tmp/a\\b"), path_key("/tmp/a/b"));
    EXPECT_NE(path_key("docs\\a"), path_key("docs/a"));
    EXPECT_NE(path_key("/d/x\\"), path_key("/d/x"));
    // Keys of such names are stable and still trim trailing separators.
    EXPECT_EQ(path_key("/d/x\\b/"), path_key("/d/x\\b"));
    EXPECT_EQ(path_key("/d/x\\b"), "\\d\\x/b");
    // They stay case-sensitive like every POSIX key, and never collide with
    // a drive-letter or UNC key either.
    EXPECT_NE(path_key("/D/x\\b"), path_key("/d/x\\b"));
    EXPECT_NE(path_key("/\\srv\\share"), path_key("\\\\srv\\share"));

    // "x\b" is a sibling of "x", not inside it; what lies in "x\b" is.
    EXPECT_FALSE(path_key_within("/d/x\\b", "/d/x"));
    EXPECT_TRUE(path_key_within("/d/x\\b/c", "/d/x\\b"));
    EXPECT_EQ(ancestor_chain("/d/x\\b/c", "/d/x\\b"), (Strings{"/d/x\\b", "/d/x\\b/c"}));
    EXPECT_EQ(ancestor_chain("/d/x\\b", "/d/x"), (Strings{"/", "/d", "/d/x\\b"}));

    std::vector<std::string> list{"/d/x/b"};
    EXPECT_EQ(add_unique_paths(list, Strings{"/d/x\\b"}), 1u);
    remove_paths_by_key(list, Strings{"/d/x/b"});
    EXPECT_EQ(list, Strings{"/d/x\\b"});
}

TEST(PathModel, RootLength) {
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> table = {
        {"", std::nullopt}, {"/", 1},          {"/x", 1},           {"//", std::nullopt},
        {"///x", std::nullopt}, {"//srv/", std::nullopt}, {"//srv/sh", 8}, {"\\\\srv\\sh\\dir", 9},
        {"C:", 2},          {"C:\\x", 3},      {"C:x", 2},          {"x", std::nullopt},
    };
    for (const auto& [input, expected] : table) {
        SCOPED_TRACE(input);
        EXPECT_EQ(path_root_len(input), expected);
    }
}

TEST(PathModel, StyleAndSeparators) {
    EXPECT_TRUE(is_windows_style_path("c:"));
    EXPECT_TRUE(is_windows_style_path("\\\\"));
    EXPECT_FALSE(is_windows_style_path("//srv/share"));
    EXPECT_FALSE(is_windows_style_path("C"));
    EXPECT_FALSE(is_windows_style_path("1:\\x"));
    EXPECT_TRUE(is_any_separator('/'));
    EXPECT_TRUE(is_any_separator('\\'));
    EXPECT_FALSE(is_any_separator(':'));

    const std::vector<std::pair<std::string, std::string>> collapse = {
        {"//a//b/", "/a/b/"},
        {"C:\\\\x\\\\y", "C:\\x\\y"},
        {"C:/a//b", "C:/a//b"},
        {"\\\\\\\\srv", "\\\\\\srv"},
    };
    for (const auto& [input, expected] : collapse) EXPECT_EQ(collapse_separators(input), expected) << input;
}

TEST(PathModel, Containment) {
    struct Case {
        std::string path, base;
        bool within, key_within;
    };
    const std::vector<Case> table = {
        {"/a/b", "/a", true, true},
        {"/ab", "/a", false, false},
        {"/a/", "/a", true, true},
        {"/a", "/", true, true},
        {"C:\\Users\\x", "c:\\Users", true, true},
        {"C:\\Users\\x", "c:\\users", false, true},
        {"/Home/x", "/home", false, false},
        {"\\\\srv\\share\\d", "\\\\SRV\\Share", false, true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.path + " in " + c.base);
        EXPECT_EQ(path_within(c.path, c.base), c.within);
        EXPECT_EQ(path_key_within(c.path, c.base), c.key_within);
    }
}

TEST(PathModel, NamesAndJoins) {
    const std::vector<std::tuple<std::string, std::string, std::string>> joins = {
        {"/home", "a", "/home/a"},         {"/", "a", "/a"},
        {"", "a", "/a"},                   {"dir\\", "a", "dir\\/a"},
        {"C:\\Users", "a", "C:\\Users\\a"}, {"C:/Users", "a", "C:/Users/a"},
        {"C:\\x/y", "a", "C:\\x/y/a"},     {"C:", "a", "C:/a"},
    };
    for (const auto& [folder, name, expected] : joins) EXPECT_EQ(join_path(folder, name), expected) << folder;

    const std::vector<std::pair<std::string, std::string>> extensions = {
        {"photo.JPG", ".JPG"}, {"a.b.c", ".c"}, {".bashrc", ""}, {"file.", ""}, {"noext", ""},
    };
    for (const auto& [name, expected] : extensions) EXPECT_EQ(dotted_extension(name), expected) << name;

    EXPECT_EQ(path_last_component("dir\\file/"), "file");
    EXPECT_EQ(path_file_name("dir\\file/"), "dir\\file");
}

TEST(PathModel, AncestorChains) {
    EXPECT_EQ(ancestor_chain("/home/user/docs"), (Strings{"/", "/home", "/home/user", "/home/user/docs"}));
    EXPECT_EQ(ancestor_chain("/"), Strings{"/"});
    EXPECT_EQ(ancestor_chain("C:/Users/Foo"), (Strings{"C:\\", "C:\\Users", "C:\\Users\\Foo"}));
    EXPECT_EQ(ancestor_chain("C:\\"), Strings{"C:\\"});
    EXPECT_EQ(ancestor_chain("\\\\srv\\share\\x"), (Strings{"\\\\srv\\share\\", "\\\\srv\\share\\x"}));
    EXPECT_EQ(ancestor_chain("docs/a"), Strings{"docs\\a"});
    EXPECT_EQ(ancestor_chain(""), Strings{""});

    EXPECT_EQ(ancestor_chain("/home/user/docs", "/home/user"), (Strings{"/home/user", "/home/user/docs"}));
    EXPECT_EQ(ancestor_chain("/home/user/docs", "/srv"), ancestor_chain("/home/user/docs"));
    EXPECT_EQ(ancestor_chain("C:\\Users\\Foo\\x", "c:/users/foo"), (Strings{"c:\\users\\foo", "c:\\users\\foo\\x"}));

    EXPECT_EQ(hierarchy_columns("/home/user/docs", "/home/user"), (Strings{"/", "/home/user", "/home/user/docs"}));
    EXPECT_EQ(hierarchy_columns("/home/user/docs", "/"), ancestor_chain("/home/user/docs"));
}

TEST(PathModel, PathListsByKey) {
    std::vector<std::string> list{"/a"};
    EXPECT_EQ(add_unique_paths(list, Strings{"/a", "/b", "/b", "/", "C:\\", ""}), 1u);
    EXPECT_EQ(list, (Strings{"/a", "/b"}));

    // A shelf of tens of thousands merges with as many more in one pass (a
    // pairwise look would not end within the test's time): first spellings
    // stay, in the order they came, drive-letter paths compared without case.
    std::vector<std::string> shelf;
    Strings incoming;
    constexpr int many = 60'000;
    for (int i = 0; i < many; ++i) {
        shelf.push_back("/shelf/" + std::to_string(i));
        incoming.push_back("/shelf/" + std::to_string(many - 1 - i / 2)); // half of them twice
        incoming.push_back("/new/" + std::to_string(i % (many / 2)));
    }
    shelf.push_back("C:\\Data");
    incoming.push_back("c:\\data\\");
    EXPECT_EQ(add_unique_paths(shelf, incoming), static_cast<std::size_t>(many / 2));
    ASSERT_EQ(shelf.size(), static_cast<std::size_t>(many + 1 + many / 2));
    EXPECT_EQ(shelf[many], "C:\\Data");
    EXPECT_EQ(shelf[many + 1], "/new/0");
    EXPECT_EQ(shelf.back(), "/new/" + std::to_string(many / 2 - 1));

    std::vector<std::string> windows{"C:\\Users\\Foo", "/x", "D:/Data/", "/y"};
    EXPECT_TRUE(contains_path_key(windows, "c:/users/foo/"));
    EXPECT_FALSE(contains_path_key(windows, "/X"));
    remove_paths_by_key(windows, Strings{"c:\\USERS\\foo", "d:\\data"});
    EXPECT_EQ(windows, (Strings{"/x", "/y"}));
}

}  // namespace
}  // namespace vorna::core
