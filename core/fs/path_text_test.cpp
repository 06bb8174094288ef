#include "core/fs/path_text.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

// Runs the test body inside a folder and goes back afterwards.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST(AbsolutePathText, CleansLexicallyWithoutResolving) {
    vorna::testing::TempFolder temp;
    const std::string real = fs::canonical(temp.path()).string();
    InFolder inside(real);
    const struct {
        std::string_view path;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"/a/./b//c", "/a/b/c"},
        {"/a/../b", "/a/../b"},
        {"/a/b/", "/a/b/"},
        {"//net/x", "//net/x"},
        {"///a", "/a"},
        {"x/./y", real + "/x/y"},
        {".", real},
        {"./", real + "/"},
        {"../z", real + "/../z"},
    };
    for (const auto& c : cases) EXPECT_EQ(absolute_path_text(c.path), c.expected) << c.path;
}

TEST(ResolveExistingPrefix, ResolvesTheDeepestExistingFolderAndKeepsTheRest) {
    vorna::testing::TempFolder temp;
    const std::string real = fs::canonical(temp.path()).string();
    temp.make_folder("data/explorer");
    temp.write_file("data/explorer/tags.json", "{}");
    fs::create_directory_symlink(temp / "data", temp / "via");
    fs::create_symlink(temp / "data/explorer/tags.json", temp / "data/explorer/link.json");

    const std::string via = (temp / "via").string();
    EXPECT_EQ(resolve_existing_prefix(via + "/explorer/tags.json"), real + "/data/explorer/tags.json");
    EXPECT_EQ(resolve_existing_prefix(via + "/explorer/new/tags.json"), real + "/data/explorer/new/tags.json");
    // A final link keeps its own name; only the folders above it are resolved.
    EXPECT_EQ(resolve_existing_prefix(via + "/explorer/link.json"), real + "/data/explorer/link.json");
    EXPECT_EQ(resolve_existing_prefix(via + "/missing/../x"), via + "/missing/../x");
    EXPECT_EQ(resolve_existing_prefix("/"), "/");

    InFolder inside(real);
    EXPECT_EQ(resolve_existing_prefix("via/./explorer/tags.json"), real + "/data/explorer/tags.json");
    EXPECT_EQ(resolve_existing_prefix(""), "");
}

TEST(SameFoldedPath, ComparesPathKeys) {
    EXPECT_TRUE(same_folded_path("/a/b/", "/a/b"));
    EXPECT_FALSE(same_folded_path("/a/B", "/a/b"));
    EXPECT_TRUE(same_folded_path("C:\\Users\\X", "c:/users/x"));
}

} // namespace
} // namespace vorna::core
