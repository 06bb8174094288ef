// The Tags location over real folders and a real tags.json.
#include "core/locations/tag_location.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

using Strings = std::vector<std::string>;

// A tag store that can search: it answers with the paths it is given.
class SearchingSource final : public TagSource {
public:
    Strings found;
    mutable Strings asked_names;
    std::expected<std::vector<std::string>, StoreError> tags_of(std::string_view) const override { return Strings{"t"}; }
    std::expected<void, StoreError> set_tags(std::string_view, std::span<const std::string>) override { return {}; }
    std::vector<std::string> known_tags() const override { return {}; }
    std::optional<std::vector<std::string>> find_tagged(std::string_view, std::span<const std::string> names,
                                                        std::size_t limit) const override {
        asked_names.assign(names.begin(), names.end());
        return Strings(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min(limit, found.size())));
    }
};

// A source over the real store that cannot search, so the location walks.
class WalkOnlySource final : public TagSource {
public:
    explicit WalkOnlySource(std::shared_ptr<TagStore> store) : store_(std::move(store)) {}
    std::expected<std::vector<std::string>, StoreError> tags_of(std::string_view path) const override {
        return store_->tags_of(path);
    }
    std::expected<void, StoreError> set_tags(std::string_view path, std::span<const std::string> names) override {
        return store_->set_tags(path, names);
    }
    std::vector<std::string> known_tags() const override { return {}; }
    std::optional<std::vector<std::string>> find_tagged(std::string_view, std::span<const std::string>,
                                                        std::size_t) const override {
        return std::nullopt;
    }

private:
    std::shared_ptr<TagStore> store_;
};

class TagLocationTest : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};
    std::shared_ptr<TagStore> store = std::make_shared<TagStore>(TagStore::open(temp / "data" / "tags.json"));
    std::string root = (temp / "root").string();
    OsSources sources{.root = root, .tags = store};

    std::string tagged(const std::string& relative, Strings tags) {
        const auto path = temp.write_file("root/" + relative, "x").string();
        EXPECT_TRUE(store->set_tags(path, tags));
        return path;
    }
    Strings listed_paths(std::string_view tag) {
        const auto listed = list_tag_location(disk, sources, tag);
        Strings paths;
        for (const Entry& entry : listed->entries) paths.push_back(entry.path);
        return paths;
    }
};

TEST_F(TagLocationTest, TheStoreAndTheWalkFindEverySpellingOfAColorButNoHiddenOrLinkedItem) {
    const auto lower = tagged("b/red-lower.txt", {"red"});
    const auto korean = tagged("a/빨간.txt", {"빨간색"});
    const auto padded = tagged("c/padded.txt", {"  RED "});
    const auto same_a = tagged("a/same.txt", {"Red"});
    const auto same_b = tagged("b/same.txt", {"Red"});
    tagged("a/blue.txt", {"blue"});
    tagged(".hidden/red.txt", {"red"});
    std::filesystem::create_directory_symlink(temp / "outside", temp / "root" / "link");
    temp.write_file("outside/red.txt", "x");
    ASSERT_TRUE(store->set_tags((temp / "root" / "link" / "red.txt").string(), Strings{"red"}));

    ASSERT_TRUE(store->set_tags((temp / "root" / "b").string(), Strings{"red"})) << "a folder is listed too";
    std::filesystem::create_symlink(lower, temp / "root" / "red-link.txt");
    ASSERT_TRUE(store->set_tags((temp / "root" / "red-link.txt").string(), Strings{"red"}));
    ASSERT_TRUE(store->set_tags((temp / "elsewhere.txt").string(), Strings{"red"}));

    const std::pair<std::string_view, std::shared_ptr<TagSource>> searchers[] = {
        {"store", store}, {"walk", std::make_shared<WalkOnlySource>(store)}};
    for (const auto& [how, source] : searchers) {
        sources.tags = source;
        const auto listed = list_tag_location(disk, sources, "Red");
        ASSERT_TRUE(listed);
        Strings paths;
        for (const Entry& entry : listed->entries) paths.push_back(entry.path);
        // By name, and by path among equal names.
        EXPECT_EQ(paths, (Strings{root + "/b", padded, lower, same_a, same_b, korean})) << how;
        EXPECT_EQ(listed->tags.size(), 6U) << how;
    }
}

TEST_F(TagLocationTest, FoundPathsThatAreGoneOrHiddenAreLeftOut) {
    auto searching = std::make_shared<SearchingSource>();
    const auto kept = temp.write_file("root/kept.txt", "x").string();
    const auto hidden = temp.write_file("root/.cache/x.txt", "x").string();
    searching->found = {root + "/gone.txt", hidden, kept};
    sources.tags = searching;
    EXPECT_EQ(listed_paths("red"), Strings{kept});
    EXPECT_EQ(searching->asked_names, (Strings{"red", "Red", "빨간색"}));
}

TEST_F(TagLocationTest, StoredPathsOfGoneItemsDoNotCrowdOutLiveOnes) {
    auto searching = std::make_shared<SearchingSource>();
    for (std::size_t i = 0; i < tagged_paths_limit; ++i) searching->found.push_back(root + "/gone-" + std::to_string(i));
    const auto kept = temp.write_file("root/kept.txt", "x").string();
    searching->found.push_back(kept);
    sources.tags = searching;
    EXPECT_EQ(listed_paths("red"), Strings{kept});
}

TEST_F(TagLocationTest, AWalkCutShortKeepsTheOrderItFoundThingsIn) {
    tagged("z.txt", {"t"});
    tagged("a/a.txt", {"T"});
    tagged("a/b.txt", {"other"});
    const std::atomic<bool> never{false};
    const auto full = scan_tagged_files(disk, *store, root, 60, "t", 100, never);
    EXPECT_TRUE(full.complete);
    ASSERT_EQ(full.hits.size(), 2U);
    EXPECT_EQ(full.hits[0].path, root + "/a/a.txt");

    const auto cut = scan_tagged_files(disk, *store, root, 60, std::nullopt, 1, never);
    EXPECT_FALSE(cut.complete);
    EXPECT_LE(cut.hits.size(), 1U);
    const auto timed_out = scan_tagged_files(disk, *store, root, -1, std::nullopt, 100, never);
    EXPECT_FALSE(timed_out.complete);
    EXPECT_TRUE(timed_out.hits.empty());
    const std::atomic<bool> cancelled{true};
    EXPECT_FALSE(scan_tagged_files(disk, *store, root, 60, std::nullopt, 100, cancelled).complete);
}

} // namespace
} // namespace vorna::core
