#include "platform/desktop/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "base/thread_name.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using vorna::testing::ScopedEnv;
using vorna::testing::TempFolderTest;

class NameIndexTest : public TempFolderTest {
protected:
    void SetUp() override {
        for (const char* file : {"Report.pdf", "docs/my-report.txt", "docs/rep.txt", "docs/Quarterly Report 2024.PDF",
                                 "node_modules/pkg/report.js", ".hidden/report.md", "snap/report.txt",
                                 "folder/inner-report.txt", "docs/.report-draft"})
            temp.write_file(file, "x");
        temp.make_folder("reports");
        std::filesystem::create_directory_symlink(temp / "folder", temp / "linked-report-folder");
        env_.set("HOME", temp.path().string());
    }
    std::vector<std::string> found_names(NameIndex& index, std::string_view query, std::size_t limit = 10) {
        std::vector<std::string> names;
        for (const auto& info : index.query(query, limit)) names.push_back(info.name);
        std::ranges::sort(names);
        return names;
    }
    ScopedEnv env_;
};

TEST_F(NameIndexTest, QueriesMatchFoldedWordsAndKinds) {
    auto index = NameIndex::create();
    struct Case {
        std::string_view query;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"report", {"Quarterly Report 2024.PDF", "Report.pdf", "inner-report.txt", "linked-report-folder", "my-report.txt", "reports"}},
        {"REPORT quarterly", {"Quarterly Report 2024.PDF"}},
        {"\"report 2024\"", {"Quarterly Report 2024.PDF"}},
        {"report kind:pdf", {"Quarterly Report 2024.PDF", "Report.pdf"}},
        {"report kind:folder", {"reports"}}, // a link to a folder is no folder here
        {"report kind:pdf kind:folder", {}},
        {"kind:pdf", {}},
        {"size:>1 tag:x", {}},
        {"", {}},
        {"report.js", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found_names(*index, c.query), c.names) << c.query;
}

TEST_F(NameIndexTest, TheWalkSkipsLeftOutNamesLinksAndDeepFolders) {
    std::string deep;
    for (int depth = 1; depth <= 14; ++depth) {
        deep += "/d" + std::to_string(depth);
        temp.write_file(deep.substr(1) + "/f" + std::to_string(depth), "");
    }
    const auto records = NameIndex::collect({temp.path().string()});
    const auto has = [&](std::string_view name) {
        return std::ranges::any_of(records, [&](const NameRecord& r) { return r.path.ends_with("/" + std::string(name)); });
    };
    EXPECT_TRUE(has("linked-report-folder"));
    EXPECT_FALSE(has("linked-report-folder/inner-report.txt")); // a link is never walked into
    EXPECT_TRUE(has("folder/inner-report.txt"));
    EXPECT_FALSE(has("report.js"));
    EXPECT_FALSE(has("report.md"));
    EXPECT_FALSE(has(".report-draft"));
    EXPECT_FALSE(has("snap"));
    // The folder at depth 12 is listed: its entries (depth 13) are the deepest.
    EXPECT_TRUE(has("f12"));
    EXPECT_TRUE(has("d13"));
    EXPECT_FALSE(has("f13"));
    const auto link = std::ranges::find_if(records, [](const NameRecord& r) { return r.path.ends_with("linked-report-folder"); });
    ASSERT_NE(link, records.end());
    EXPECT_FALSE(link->is_folder);
    EXPECT_EQ(link->folded_name, "linked-report-folder");
}

TEST_F(NameIndexTest, GoneItemsGiveNothingAndTheCapIsAtLeast120) {
    for (int i = 0; i < 150; ++i) temp.write_file("many/item-" + std::to_string(i), "");
    auto index = NameIndex::create();
    EXPECT_EQ(index->query("item-", 10).size(), 120U);
    EXPECT_EQ(index->query("item-", 140).size(), 140U);
    std::filesystem::remove(temp / "Report.pdf");
    EXPECT_EQ(found_names(*index, "report kind:pdf"), (std::vector<std::string>{"Quarterly Report 2024.PDF"}));
}

TEST_F(NameIndexTest, ARefreshSoonAfterAWalkStartsNothing) {
    auto index = NameIndex::create();
    EXPECT_EQ(index->snapshot(), nullptr);
    index->refresh(name_index_roots());
    EXPECT_FALSE(found_names(*index, "report").empty());
    const auto first = index->snapshot();
    temp.write_file("new-report.txt", "");
    index->refresh(name_index_roots());
    EXPECT_FALSE(index->walking());
    EXPECT_EQ(index->snapshot(), first);
    EXPECT_EQ(found_names(*index, "new-report"), (std::vector<std::string>{}));

    // Another index has its own snapshot.
    EXPECT_EQ(found_names(*NameIndex::create(), "new-report"), (std::vector<std::string>{"new-report.txt"}));
}

TEST_F(NameIndexTest, WithoutHomeEveryQueryIsEmpty) {
    env_.set("HOME", std::nullopt);
    EXPECT_TRUE(name_index_roots().empty());
    auto index = NameIndex::create();
    EXPECT_TRUE(index->query("report", 10).empty());
    while (index->walking()) std::this_thread::yield();
    ASSERT_NE(index->snapshot(), nullptr);
    EXPECT_TRUE(index->snapshot()->empty());
}

} // namespace
} // namespace vorna::platform
