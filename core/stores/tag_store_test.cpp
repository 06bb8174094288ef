#include "core/stores/tag_store.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/json/json_form.h"
#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
using Strings = std::vector<std::string>;
using TagStoreTest = vorna::testing::TempFolderTest;

TEST_F(TagStoreTest, HandlesOfOneFileShareTheIndexWhileAnyLives) {
    auto path = temp / "explorer" / "tags.json";
    {
        auto first = TagStore::open(path);
        auto second = TagStore::open(temp / "explorer" / "." / "tags.json");
        ASSERT_TRUE(first.set_tags("/p", Strings{"x"}));
        EXPECT_EQ(second.tags_of("/p"), Strings{"x"});
        EXPECT_EQ(second.known_tags(), Strings{"x"});
        // Written before it is visible, so a new store reads the same.
        auto on_disk = load_json_file<TagIndex>(path);
        ASSERT_TRUE(on_disk && *on_disk);
        EXPECT_EQ(**on_disk, first.snapshot());
    }
    temp.write_file("explorer/tags.json", "{}");
    auto reopened = TagStore::open(path);
    EXPECT_EQ(reopened.tags_of("/p"), Strings{});
}

TEST_F(TagStoreTest, SetKeepsAnEmptyEntryAndMovesCarryTags) {
    auto path = temp / "tags.json";
    auto store = TagStore::open(path);
    const TagSource& source = store;
    ASSERT_TRUE(store.set_tags("/p", Strings{}));
    EXPECT_EQ(source.tags_of("/p"), Strings{});
    EXPECT_NE(read_file(path).find("\"/p\""), std::string::npos);

    ASSERT_TRUE(store.set_tags("/a/b/c.txt", Strings{"t"}));
    std::vector<PathMove> moves{{"/a/b", "/z"}, {"/nothing", "/else"}};
    carry_tags_to_new_paths(store, moves);
    EXPECT_EQ(store.tags_of("/z/c.txt"), Strings{"t"});
    EXPECT_EQ(store.tags_of("/a/b/c.txt"), Strings{});

    // A copied folder's copy carries the tags of what it holds; the source keeps its own.
    const std::vector<PathMove> copies{{"/z", "/y/z"}};
    ASSERT_TRUE(store.carry_tags({}, copies));
    EXPECT_EQ(store.tags_of("/y/z/c.txt"), Strings{"t"});
    EXPECT_EQ(store.tags_of("/z/c.txt"), Strings{"t"});
    EXPECT_EQ(TagStore::open(path).snapshot(), load_json_file<TagIndex>(path).value().value()) << "written first";
    ASSERT_TRUE(store.remove_path("/z/c.txt"));
    EXPECT_FALSE(store.snapshot().tags_of("/z/c.txt"));
}

TEST_F(TagStoreTest, AFailedWriteChangesNothing) {
    temp.write_file("blocker", "not a folder");
    auto store = TagStore::open(temp / "blocker" / "tags.json");
    EXPECT_FALSE(store.set_tags("/p", Strings{"x"}));
    EXPECT_FALSE(store.snapshot().tags_of("/p"));
    EXPECT_TRUE(store.known_tags().empty());
}

TEST_F(TagStoreTest, AnUnreadableFileLoadsEmptyAndIsKeptBesideTheFirstWrite) {
    auto path = temp.write_file("tags.json", R"({"files": {"/a": {"path": "/a"}}})");
    auto store = TagStore::open(path);
    EXPECT_TRUE(store.snapshot().files.empty());
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(store.set_tags("/b", Strings{"y"}));
    ASSERT_TRUE(store.set_tags("/c", Strings{"z"}));
    auto said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(read_file(temp / ".tags.json.unreadable"), R"({"files": {"/a": {"path": "/a"}}})");
    EXPECT_FALSE(std::filesystem::exists(temp / ".tags.json.unreadable.2"));
    EXPECT_EQ(TagStore::open(path).tags_of("/b"), Strings{"y"});
}

TEST_F(TagStoreTest, FindTaggedSearchesBelowTheRootUpToTheLimit) {
    auto store = TagStore::open(temp / "tags.json");
    const TagSource& source = store;
    ASSERT_TRUE(store.set_tags("/r/a.txt", Strings{"work", " RED "}));
    ASSERT_TRUE(store.set_tags("/r/b/c.txt", Strings{"빨간색"}));
    ASSERT_TRUE(store.set_tags("/r/d.txt", Strings{"Work"}));
    ASSERT_TRUE(store.set_tags("/rx/e.txt", Strings{"red"}));
    ASSERT_TRUE(store.set_tags("/r/empty", Strings{}));
    const struct {
        std::string root;
        Strings names;
        std::size_t limit;
        Strings found;
    } cases[] = {
        {"/r", {"Red", "빨간색"}, 10, {"/r/a.txt", "/r/b/c.txt"}},
        {"/r", {"red"}, 1, {"/r/a.txt"}},
        {"/r", {"work"}, 10, {"/r/a.txt", "/r/d.txt"}},
        {"/r/b", {"Red"}, 10, {"/r/b/c.txt"}},
        {"/", {"red"}, 10, {"/r/a.txt", "/r/b/c.txt", "/rx/e.txt"}},
        {"/r", {"none"}, 10, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(source.find_tagged(c.root, c.names, c.limit), c.found) << c.root;
}

TEST_F(TagStoreTest, ChangesFromTwoThreadsAreAllKept) {
    auto path = temp / "tags.json";
    constexpr int per_thread = 40;
    auto work = [&](std::string prefix) {
        auto store = TagStore::open(path);
        for (int i = 0; i < per_thread; ++i) {
            auto item = prefix + std::to_string(i);
            ASSERT_TRUE(store.set_tags(item, Strings{prefix}));
            ASSERT_EQ(store.tags_of(item), Strings{prefix});
        }
    };
    auto keep = TagStore::open(path);
    std::thread a(work, "/a/");
    std::thread b(work, "/b/");
    a.join();
    b.join();
    EXPECT_EQ(keep.snapshot().files.size(), 2U * per_thread);
    auto on_disk = load_json_file<TagIndex>(path);
    ASSERT_TRUE(on_disk && *on_disk);
    EXPECT_EQ(**on_disk, keep.snapshot());
}

} // namespace
} // namespace vorna::core
