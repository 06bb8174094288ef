#include "content/index/disk_case.h"

#include <sqlite3.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "content/index/index_records.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

using testing::TempFolderTest;
namespace fs = std::filesystem;

class DiskCaseTest : public TempFolderTest {
protected:
    void SetUp() override {
        base = (temp / "base").string();
        fs::create_directories(base + "/Docs/Inner");
        fs::create_directories(base + "/Twin");
        fs::create_directories(base + "/TWIN");
    }
    std::string base;
};

TEST_F(DiskCaseTest, PathsTheDiskCannotRespellStayAsTyped) {
    const std::vector<std::string> no_roots;
    const struct {
        std::string typed;
        std::string expected;
    } cases[] = {
        {base + "/Docs/Inner", base + "/Docs/Inner"},
        // An existing folder loses its trailing separators and dots.
        {base + "/Docs/Inner/./", base + "/Docs/Inner"},
        {base + "//Docs", base + "//Docs"},
        // From the first missing component on, the text stays as it was.
        {base + "/docs/inner/", base + "/docs/inner/"},
        {base + "/Docs/missing/Sub", base + "/Docs/missing/Sub"},
        // Two spellings in one folder are two entries: the exact one is kept.
        {base + "/TWIN", base + "/TWIN"},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(match_disk_case(c.typed, no_roots), c.expected) << c.typed;
}

TEST_F(DiskCaseTest, InsideARootNothingIsLookedAt) {
    // The root is spelled in another case than on disk; below it the text is kept, slash included.
    const std::vector<std::string> roots{base + "/DOCS"};
    EXPECT_EQ(match_disk_case(base + "/docs/inner/", roots), base + "/docs/inner/");
}

TEST_F(DiskCaseTest, LegacyRootsAreReadInPathOrder) {
    auto connection = Connection::open((temp / "legacy.sqlite3").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->execute_batch(
        "CREATE TABLE roots(path); INSERT INTO roots VALUES ('/b'), ('/a/c'), ('/a');"));
    auto roots = read_legacy_roots(*connection);
    ASSERT_TRUE(roots);
    EXPECT_EQ(*roots, (std::vector<std::string>{"/a", "/a/c", "/b"}));
    ASSERT_TRUE(connection->execute_batch("INSERT INTO roots VALUES (7);"));
    EXPECT_FALSE(read_legacy_roots(*connection));
}

}  // namespace
}  // namespace vorna::content
