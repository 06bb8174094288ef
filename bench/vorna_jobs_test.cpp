// vorna-jobs run as a shell runs it, with the paths a person types.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vorna::testing::run_child;

class VornaJobs : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::ChildResult jobs(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {VORNA_JOBS_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return run_child(argv, {.working_folder = (temp / "work").string()});
    }
};

// index-documents takes the tree and the data folder relative to the working
// folder as well as absolute. However the tree is named (with ".", "..", or
// through a link), its documents are stored under the folder's real path, so
// a content query for that folder finds every one and no stored path keeps a
// ".." or the link. A tree that is not there is refused, with its name and a
// failing status, not counted as a tree of nothing.
TEST_F(VornaJobs, IndexDocumentsStoresTheTreeUnderItsRealPath) {
    for (int i = 0; i < 30; ++i)
        temp.write_file("work/docs/part " + std::to_string(i % 3) + "/note " + std::to_string(i) + ".txt",
                        "a note about quokkas, number " + std::to_string(i));
    fs::create_directory(temp / "work" / "other");
    fs::create_directory_symlink("docs", temp / "work" / "docs-link");
    const std::string docs = fs::canonical(temp / "work" / "docs").string();
    const std::pair<std::string, std::string> trees[] = {
        {"docs", "index"},
        {"./docs/../docs", "../work/index-dotted"},
        {"other/../docs", "index-other"},
        {"docs-link", "index-link"},
        {(temp / "work" / "docs").string(), (temp / "index-absolute").string()},
    };
    for (const auto& [tree, data] : trees) {
        const auto indexed = jobs({"index-documents", tree, data});
        EXPECT_EQ(indexed.exit_code, 0) << tree << ": " << indexed.err;
        EXPECT_EQ(indexed.out, "30\n") << tree << ": " << indexed.err;
        const auto found = jobs({"content-query", "--rows", data, docs, "quokkas"});
        ASSERT_EQ(found.exit_code, 0) << tree << ": " << found.err;
        std::istringstream lines(found.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "30") << tree << ": " << found.out;
        while (std::getline(lines, line)) EXPECT_TRUE(line.starts_with(docs + "/part ")) << tree << ": " << line;
    }

    const auto missing = jobs({"index-documents", "no such docs", "index-missing"});
    EXPECT_NE(missing.exit_code, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no such docs"), std::string::npos) << missing.err;
}

} // namespace
