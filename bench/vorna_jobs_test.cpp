// vorna-jobs run as a shell runs it, with the paths a person types.
#include <gtest/gtest.h>

#include <filesystem>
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
// folder as well as absolute: either way the tree's documents are stored. A
// tree that is not there is refused, with its name and a failing status,
// not counted as a tree of nothing.
TEST_F(VornaJobs, IndexDocumentsTakesPathsRelativeToTheWorkingFolder) {
    for (int i = 0; i < 30; ++i)
        temp.write_file("work/docs/part " + std::to_string(i % 3) + "/note " + std::to_string(i) + ".txt",
                        "a note about quokkas, number " + std::to_string(i));
    const auto relative = jobs({"index-documents", "docs", "index"});
    EXPECT_EQ(relative.exit_code, 0) << relative.err;
    EXPECT_EQ(relative.out, "30\n") << relative.err;
    EXPECT_TRUE(fs::is_directory(temp / "work" / "index"));

    const auto dotted = jobs({"index-documents", "./docs/../docs", "../work/index-again"});
    EXPECT_EQ(dotted.out, "30\n") << dotted.err;
    const auto absolute =
        jobs({"index-documents", (temp / "work" / "docs").string(), (temp / "index-absolute").string()});
    EXPECT_EQ(absolute.out, "30\n") << absolute.err;

    const auto missing = jobs({"index-documents", "no such docs", "index-missing"});
    EXPECT_NE(missing.exit_code, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no such docs"), std::string::npos) << missing.err;
}

} // namespace
