#include "ui/script/path_keys.h"

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

TEST(ScriptPathKeys, FollowLinksWhereTheyResolveAndKeepTheTextElsewhere) {
    vorna::testing::TempFolder temp;
    const fs::path real = temp.make_folder("Real");
    const fs::path link = temp / "link";
    fs::create_directory_symlink(real, link);

    EXPECT_EQ(canonical_path_key(link.string()), canonical_path_key(real.string()));
    EXPECT_EQ(canonical_path_key("/no/such/Item"), core::path_key("/no/such/Item"));

    std::vector<std::string> paths = {(link / "").string(), "/no/such/a", real.string() + "/../Real", "/no/such/b"};
    remove_paths_by_canonical_key(paths, {});
    EXPECT_EQ(paths.size(), 4u);
    remove_paths_by_canonical_key(paths, {real.string(), "/no/such/b"});
    EXPECT_EQ(paths, (std::vector<std::string>{"/no/such/a"}));

    EXPECT_EQ(folder_match_key("/No/Such/ΣΑΣ//"), folder_match_key("/no/such/σας"));
    EXPECT_EQ(folder_match_key(link.string()), folder_match_key(real.string()));
    EXPECT_EQ(folder_match_key("//"), "");
}

} // namespace
} // namespace vorna::ui
