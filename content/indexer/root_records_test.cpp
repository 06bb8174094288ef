// Root records on a real index: registration, links re-pointed, spellings,
// roots that do not resolve, and the stopped service.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/indexer/root_records.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

namespace fs = std::filesystem;

class RootRecords : public testing::TempFolderTest {
protected:
    void SetUp() override {
        auto opened = open_content_index((temp / "data").string());
        ASSERT_TRUE(opened);
        index = *opened;
    }
    IndexResult<std::optional<std::string>> check(const std::string& root) {
        return check_root_identity(*index, stopped, root);
    }
    std::optional<std::string> record(const std::string& root) { return *index->meta_value("root:" + root); }

    SharedContentIndex index;
    std::atomic<bool> stopped{false};
};

TEST_F(RootRecords, FirstCheckRegistersTheRealFolder) {
    const std::string docs = temp.make_folder("docs").string();
    EXPECT_EQ(*check(docs), docs);
    EXPECT_EQ(record(docs), docs);
    EXPECT_EQ(*check(docs), docs);  // and later checks agree
}

TEST_F(RootRecords, RootThroughALinkIsRefusedOnceTheLinkIsRepointed) {
    const fs::path disk = temp.make_folder("disk/docs");
    const fs::path other = temp.make_folder("other");
    const std::string link = (temp / "link").string();
    fs::create_directory_symlink(disk, link);
    EXPECT_EQ(*check(link), disk.string());
    EXPECT_EQ(record(link), disk.string());

    fs::remove(link);
    fs::create_directory_symlink(other, link);
    auto moved = check(link);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().display_text(), std::string(root_moved_message) + link + ")");
    EXPECT_EQ(moved.error().primary_code, 14);
    EXPECT_EQ(record(link), disk.string());  // the record stays

    fs::remove(link);
    fs::create_directory_symlink(disk, link);
    EXPECT_EQ(*check(link), disk.string());  // leads there again
}

TEST_F(RootRecords, TrailingSeparatorMakesAnotherKeyWithTheSameValue) {
    const std::string docs = temp.make_folder("docs").string();
    ASSERT_TRUE(check(docs));
    ASSERT_TRUE(check(docs + "/"));
    EXPECT_EQ(record(docs + "/"), record(docs));
    EXPECT_EQ(index->meta_keys_with_prefix("root:")->size(), 2u);
}

TEST_F(RootRecords, UnresolvableRootsAreNoErrorAndWriteNothing) {
    const std::string later = (temp / "later").string();
    for (const std::string& root : {later, std::string("/a\0b", 4)}) {
        auto answer = check(root);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, std::nullopt);
    }
    EXPECT_TRUE(index->meta_keys_with_prefix("root:")->empty());
    fs::create_directory(later);
    EXPECT_EQ(*check(later), later);
}

TEST_F(RootRecords, StoppedServiceRefusesOnlyARegistration) {
    const std::string known = temp.make_folder("known").string();
    const std::string fresh = temp.make_folder("fresh").string();
    ASSERT_TRUE(check(known));
    stopped = true;
    EXPECT_EQ(*check(known), known);
    auto refused = check(fresh);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display_text(), index_service_stopped);
    EXPECT_EQ(record(fresh), std::nullopt);
}

} // namespace
} // namespace vorna::content
