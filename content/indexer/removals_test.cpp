// Removing indexed paths with nested roots and kept mount points.
#include <gtest/gtest.h>

#include "content/indexer/removals.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

class Removals : public testing::TempFolderTest {
protected:
    void SetUp() override { fresh_index("data"); }

    // An index in its own folder holding six files and two recorded roots.
    void fresh_index(const std::string& folder) {
        auto opened = open_content_index((temp / folder).string());
        ASSERT_TRUE(opened);
        index = *opened;
        for (const char* path : {"/data/top.txt", "/data/docs/a.txt", "/data/docs/b/c.txt", "/data/docs/sub/d.txt",
                                 "/data/docs/sub/e/f.txt", "/data/mnt/g.txt"})
            ASSERT_TRUE(index->with_write_txn_store(stopped, path, std::nullopt, 2, {1, 1}, {.text = "x"}));
        ASSERT_TRUE(index->set_meta("root:/data/docs/sub", "/data/docs/sub"));
        ASSERT_TRUE(index->set_meta("root:/data", "/data"));
    }
    SharedContentIndex index;
    std::atomic<bool> stopped{false};
};

TEST_F(Removals, SparesNestedRootsAndKeptMounts) {
    struct Case {
        const char* root;
        const char* path;
        std::vector<std::string> mounts;
        std::uint64_t removed;
        std::int64_t left;
    };
    const Case cases[] = {
        {"/data", "/data/docs", {}, 2, 4},              // sub is a root of its own
        {"/data", "/data/docs/sub", {}, 0, 6},          // the nested root itself
        {"/data", "/data/docs/sub/e", {}, 0, 6},        // inside it
        {"/data", "/data/mnt/g.txt", {"/data/mnt"}, 0, 6},
        {"/data", "/data/top.txt", {}, 1, 5},
        {"/data", "/data/none", {}, 0, 6},
        {"/data/docs/sub", "/data/docs/sub", {}, 2, 4}, // a root's own record protects nothing
    };
    int n = 0;
    for (const Case& c : cases) {
        fresh_index("case" + std::to_string(++n));
        auto report = remove_indexed_path(*index, stopped, c.root, c.mounts, c.path);
        ASSERT_TRUE(report) << c.path;
        EXPECT_EQ(report->removed, c.removed) << c.path;
        EXPECT_EQ(*count_indexed_files_under(*index, std::nullopt), c.left) << c.path;
    }
}

TEST_F(Removals, StoppedServiceRemovesNothing) {
    stopped = true;
    auto refused = remove_indexed_path(*index, stopped, "/data", {}, "/data/top.txt");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display_text(), index_service_stopped);
    EXPECT_EQ(*count_indexed_files_under(*index, std::nullopt), 6);
}

} // namespace
} // namespace vorna::content
