// Folder list expansion and the spelling of a tracked path.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/indexer/folder_lists.h"
#include "test_support/temp_folder.h"

namespace vorna::content {
namespace {

TEST(RootSpelling, ExactThenTheOnlyEqualFormElseThePath) {
    struct Case {
        std::set<std::string> keys;
        const char* path;
        std::vector<std::string> pass_over;
        const char* spelling;
    };
    const Case cases[] = {
        {{"/Data/Docs"}, "/data/docs", {}, "/Data/Docs"},
        {{"/Data/Docs", "/data/docs"}, "/data/docs", {}, "/data/docs"},  // exact wins
        {{"/Data/Docs", "/DATA/docs"}, "/data/Docs", {}, "/data/Docs"},  // two candidates
        {{"/Data/Docs"}, "/data/docs", {"/DATA/DOCS"}, "/data/docs"},    // passed over
        {{"/Other"}, "/data/docs", {}, "/data/docs"},
    };
    for (const Case& c : cases) EXPECT_EQ(root_spelling(c.keys, c.path, c.pass_over), c.spelling) << c.path;
}

class CrawlRoots : public testing::TempFolderTest {};

TEST_F(CrawlRoots, EmptyDuplicatesResolvedAndRealLocations) {
    const FolderResolver none = [](std::string_view, std::span<const std::string>) {
        return std::optional<std::string>();
    };
    EXPECT_TRUE(crawl_roots(std::vector<std::string>{}, none).empty());

    const std::string real = temp.make_folder("real").string();
    const std::string link = (temp / "link").string();
    std::filesystem::create_directory_symlink(real, link);
    EXPECT_EQ(crawl_roots(std::vector<std::string>{real, real + "/"}, none), std::vector<std::string>{real});
    // The link's real location is appended once, after the entries and the resolver's answer.
    const FolderResolver elsewhere = [](std::string_view folder, std::span<const std::string> others) {
        EXPECT_TRUE(others.size() == 1 && others[0] == "pattern");
        return std::optional<std::string>(std::string(folder) + "-mirror");
    };
    EXPECT_EQ(crawl_roots(std::vector<std::string>{link, "pattern"}, elsewhere),
              (std::vector<std::string>{link, "pattern", link + "-mirror", real}));
}

} // namespace
} // namespace vorna::content
