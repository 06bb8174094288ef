#include "core/fs/replace_file.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// Whatever is left at a fixed temporary name, a link to a file elsewhere
// included, is replaced, never written through, and the name is gone after.
TEST(ReplaceFile, AFixedTemporaryNameTakesThePlaceOfWhatIsThere) {
    const vorna::testing::TempFolder temp;
    const fs::path outside = temp.write_file("outside", "theirs");
    fs::create_directory(temp / "store");
    const fs::path path = temp / "store" / "r.json";
    struct Case {
        const char* what;
        void (*plant)(const fs::path& at, const fs::path& outside);
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}},
        {"a stale file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "half"; }},
        {"a link", [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }},
    };
    for (const Case& c : cases) {
        c.plant(temp / "store" / "r.tmp", outside);
        const Replacement durably{.flush = Flush::yes, .sync_folder = true, .temporary_name = "r.tmp"};
        ASSERT_TRUE(replace_file_via_temporary(path, c.what, durably)) << c.what;
        EXPECT_EQ(vorna::testing::read_file(path), c.what);
        EXPECT_EQ(names_in(temp / "store"), std::vector<std::string>{"r.json"}) << c.what;
        EXPECT_EQ(vorna::testing::read_file(outside), "theirs") << c.what;
    }
}

TEST(ReplaceFile, AFailedReplacementLeavesNoTemporaryAndTheFileAsItWas) {
    const vorna::testing::TempFolder temp;
    const fs::path path = temp.write_file("r.json", "old");
    fs::create_directory(temp / "r.json.new");
    // The rename over a folder fails, a missing folder fails at once, and so
    // does a path that a NUL would cut short.
    EXPECT_FALSE(replace_file_via_temporary(temp / "r.json.new", "new", Flush::no));
    EXPECT_FALSE(replace_file_via_temporary(temp / "missing" / "r.json", "new", Replacement{.temporary_name = "r.tmp"}));
    EXPECT_FALSE(replace_file_via_temporary(temp / std::string("r\0x", 3), "new", Flush::no));
    EXPECT_EQ(vorna::testing::read_file(path), "old");
    EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"r.json", "r.json.new"}));
}

} // namespace
} // namespace vorna::core
