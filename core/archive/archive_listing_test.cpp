#include "core/archive/archive_listing.h"

#include <gtest/gtest.h>

#include "testing/archive_tree.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

MemberInfo file(std::string path, std::uint64_t size = 1) {
    return {.modified = std::nullopt, .path = std::move(path), .size = size, .is_dir = false, .is_file = true,
            .encrypted = false};
}

MemberInfo folder(std::string path) {
    return {.modified = std::nullopt, .path = std::move(path), .size = 9, .is_dir = true, .is_file = false,
            .encrypted = false};
}

std::expected<ArchiveListing, ArchiveError> collect(const std::vector<MemberInfo>& members) {
    ListingCollector collector;
    for (std::uint64_t i = 0; i < members.size(); ++i)
        if (auto offered = collector.offer(i, members[i]); !offered) return std::unexpected(offered.error());
    return collector.finish();
}

std::vector<std::string> visible_paths(const std::vector<const ArchiveEntry*>& entries) {
    std::vector<std::string> paths;
    for (const auto* e : entries) paths.push_back(e->path);
    return paths;
}

TEST(ListingCollector, AddsFoldersSkipsUnsafeNamesAndHidesMetadata) {
    const auto listing = collect({file("a/b/c.txt"), file("../evil"), file("/abs"), file("C:\\x"),
                                  file("a/../../b"), folder("x/"), folder("x"), file("a/b/d.txt"),
                                  file("__MACOSX/a/b/._c.txt"), file("a/b/._c.txt"), file("a/._lonely"), file("._")});
    ASSERT_TRUE(listing);
    std::vector<std::tuple<std::string, std::optional<std::uint64_t>, bool, bool>> rows;
    for (const auto& e : listing->entries) rows.emplace_back(e.path, e.index, e.is_dir, e.hidden);
    using R = decltype(rows)::value_type;
    EXPECT_EQ(rows, (std::vector<R>{R{"._", 11, false, false},
                                    R{"__MACOSX", std::nullopt, true, true},
                                    R{"__MACOSX/a", std::nullopt, true, true},
                                    R{"__MACOSX/a/b", std::nullopt, true, true},
                                    R{"__MACOSX/a/b/._c.txt", 8, false, true},
                                    R{"a", std::nullopt, true, false},
                                    R{"a/._lonely", 10, false, false},
                                    R{"a/b", std::nullopt, true, false},
                                    R{"a/b/._c.txt", 9, false, true},
                                    R{"a/b/c.txt", 0, false, false},
                                    R{"a/b/d.txt", 7, false, false},
                                    R{"x", 6, true, false}}));
    EXPECT_EQ(listing->entries.back().size, 0u); // folders have no size
}

TEST(ListingCollector, OverlappingPathsAndLimits) {
    EXPECT_EQ(collect({file("a"), file("a/b")}), std::unexpected(ArchiveError::of(Kind::OverlappingPaths)));
    EXPECT_EQ(collect({file("a/b"), file("a")}), std::unexpected(ArchiveError::of(Kind::OverlappingPaths)));
    EXPECT_EQ(collect({file("a"), folder("a")}), std::unexpected(ArchiveError::of(Kind::OverlappingPaths)));
    EXPECT_EQ(collect({file("same"), file("./same")}), std::unexpected(ArchiveError::of(Kind::OverlappingPaths)));

    ListingCollector many;
    for (std::uint64_t i = 0; i < 200000; ++i) ASSERT_TRUE(many.offer(i, file("../unsafe")));
    EXPECT_EQ(many.offer(200000, file("../unsafe")), std::unexpected(ArchiveError::of(Kind::TooManyItems)));

    // 64 MiB of path text, each path counted twice.
    ListingCollector long_names;
    const std::string name(1 << 20, 'n');
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(long_names.offer(i, file(std::to_string(i) + name)) || i >= 31);
    EXPECT_EQ(long_names.offer(99, file("x" + name)), std::unexpected(ArchiveError::of(Kind::TooManyItems)));
}

TEST(ListingCollector, EntriesInPutFoldersFirstThenNamesWithoutCase) {
    const auto listing =
        collect({file("cherry"), file("Banana"), folder("zeta/"), file("apple"), file("zeta/inner"), file("._apple")});
    ASSERT_TRUE(listing);
    EXPECT_EQ(visible_paths(listing->entries_in("")), (std::vector<std::string>{"zeta", "apple", "Banana", "cherry"}));
    EXPECT_EQ(visible_paths(listing->entries_in("zeta")), (std::vector<std::string>{"zeta/inner"}));
}

class ArchiveFormats : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override { archive_test::write_tree(temp); }
};

// Each format of the tar family, and the formats read by our own readers,
// packed by a real tool from one tree, list that tree and give its bytes back.
TEST_F(ArchiveFormats, EveryFormatListsAndReadsTheSameTree) {
    struct Case {
        std::string name;
        std::vector<std::string> command;
    };
    const std::vector<std::string> items = {"docs", "empty.txt", "top.txt"};
    auto tar = [&](std::string name, std::vector<std::string> flags) {
        std::vector<std::string> argv = {"tar", "-cf", (temp / name).string()};
        argv.insert(argv.end(), flags.begin(), flags.end());
        argv.insert(argv.end(), items.begin(), items.end());
        return Case{std::move(name), std::move(argv)};
    };
    const std::vector<Case> cases = {
        tar("ustar.tar", {"--format=ustar"}),
        tar("gnu.tar", {"--format=gnu"}),
        tar("pax.tar", {"--format=pax"}),
        tar("t.tar.gz", {"-z"}),
        tar("t.tgz", {"-I", "pigz"}),
        tar("t.tar.bz2", {"-j"}),
        tar("t.tar.xz", {"-J"}),
        tar("t.tar.zst", {"--zstd"}),
        tar("t.tar.lzma", {"-I", "xz --format=lzma"}),
        tar("t.tar.Z", {"-Z"}),
        {"t.iso", {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", (temp / "t.iso").string(), "."}},
    };
    for (const Case& c : cases) {
        archive_test::run_in_tree(temp, c.command);
        const std::string path = (temp / c.name).string();
        const auto listing = list_archive(path, std::nullopt, std::make_shared<std::atomic<bool>>(false));
        ASSERT_TRUE(listing) << c.name << ": " << listing.error().message(UiLanguage::English);
        EXPECT_EQ(archive_test::rows_of(*listing), archive_test::tree_rows()) << c.name;

        ExtractBudget budget;
        const auto contents = archive_test::read_every_file(temp, path, archive_format_of(path), std::nullopt, budget);
        ASSERT_TRUE(contents) << c.name << ": " << contents.error().message(UiLanguage::English);
        EXPECT_EQ(*contents, archive_test::tree_files()) << c.name;
    }
}

TEST_F(ArchiveFormats, ListingFailures) {
    const auto never = std::make_shared<std::atomic<bool>>(false);
    temp.write_file("notes.gz", "x");
    EXPECT_EQ(list_archive((temp / "notes.gz").string(), std::nullopt, never),
              std::unexpected(ArchiveError::of(Kind::UnsupportedFormat)));
    EXPECT_EQ(list_archive((temp / "missing.tar").string(), std::nullopt, never),
              std::unexpected(ArchiveError::of(Kind::NotFound)));
    archive_test::run_in_tree(temp, {"tar", "-cf", (temp / "t.tar").string(), "docs"});
    EXPECT_EQ(list_archive((temp / "t.tar").string(), std::nullopt, std::make_shared<std::atomic<bool>>(true)),
              std::unexpected(ArchiveError::of(Kind::Cancelled)));
}

} // namespace
} // namespace vorna::core
