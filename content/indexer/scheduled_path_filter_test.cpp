// Which paths of a scan request a root's filter keeps.
#include <gtest/gtest.h>

#include "content/indexer/scheduled_path_filter.h"

namespace vorna::content {
namespace {

TEST(ScheduledPaths, RootHiddenExcludedAndOwnData) {
    struct Case {
        const char* root;
        bool include_hidden;
        const char* path;
        bool accepted;
    };
    const std::vector<std::string> exclusions{"/data/private", "node_modules"};
    const std::string data_folder = "/home/ann/.local/share/app/explorer";
    const Case cases[] = {
        {"/home/ann/docs", false, "/home/ann/docs/a/.git/config", false},
        {"/home/ann/docs", false, "/home/ann/docs/report.pdf", true},
        {"/home/ann/docs", false, "/home/ann/docs/.profile", false},  // the file's own name counts
        {"/home/ann/.local/notes", false, "/home/ann/.local/notes/list.txt", true},
        {"/home/ann/docs", true, "/home/ann/docs/a/.git/config", true},
        {"/data", false, "/data/private/x.txt", false},
        {"/data", false, "/data/private", false},
        {"/data", false, "/data/privateer/x.txt", true},
        {"/data", false, "/data/app/node_modules/x.js", true},  // patterns do not act here
        {"/home/ann", true, "/home/ann/.local/share/app/explorer/index.sqlite3", false},
        {"/home/ann", false, "/home/ann/.local/share/app/explorer/index.sqlite3", false},
        {"/data", false, "/data2/x", false},
        {"/data", false, "/elsewhere/x", false},
        {"/data", false, "/data/./a//b.txt", true},
    };
    for (const Case& c : cases) {
        const ScheduledPathFilter filter(c.root, c.include_hidden, exclusions, data_folder);
        EXPECT_EQ(filter.accepts(c.path), c.accepted) << c.root << " " << c.path;
    }
}

TEST(ScheduledPaths, KeptPathsKeepTheirOrderAndRepeats) {
    const ScheduledPathFilter filter("/data", false, {}, "/app");
    const std::vector<std::string> paths{"/data/b", "/data/.hidden", "/data/a", "/data/b", "/other"};
    EXPECT_EQ(accepted_paths(filter, paths), (std::vector<std::string>{"/data/b", "/data/a", "/data/b"}));
}

} // namespace
} // namespace vorna::content
