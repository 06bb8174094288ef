// How one watcher report becomes a command for a root, and the order in
// which the watch walk visits a tree.
#include <gtest/gtest.h>

#include <map>

#include "content/service/folder_watch.h"

namespace vorna::content {
namespace {

TEST(FolderChangeFromEvent, ReportsBecomeCommands) {
    using K = WatchEventKind;
    using S = WatchSubKind;
    struct Case {
        const char* name;
        WatcherReport report;
        std::optional<FolderChanged> expected;
    };
    const Case cases[] = {
        {"rename both", WatchEvent{K::Modify, S::NameBoth, {"/r/a", "/r/b"}},
         FolderChanged{"/r", {"/r/a", "/r/b"}, {"/r/a"}, {}, 0}},
        {"rename from", WatchEvent{K::Modify, S::NameFrom, {"/r/a"}}, FolderChanged{"/r", {"/r/a"}, {"/r/a"}, {}, 0}},
        {"file removed", WatchEvent{K::Remove, S::File, {"/r/f"}}, FolderChanged{"/r", {"/r/f"}, {}, {}, 0}},
        {"folder removed", WatchEvent{K::Remove, S::Folder, {"/r/d"}}, FolderChanged{"/r", {"/r/d"}, {"/r/d"}, {}, 0}},
        {"root removed with a slash", WatchEvent{K::Remove, S::Folder, {"/r/"}},
         FolderChanged{"/r", {"/r/"}, {"/r/"}, {}, 1}},
        {"created", WatchEvent{K::Create, S::Any, {"/r/n"}}, FolderChanged{"/r", {"/r/n"}, {}, {}, 0}},
        {"invalid UTF-8 replaced", WatchEvent{K::Create, S::Any, {"/r/\xff"}},
         FolderChanged{"/r", {"/r/\xEF\xBF\xBD"}, {}, {}, 0}},
        {"access", WatchEvent{K::Access, S::Any, {"/r/a"}}, std::nullopt},
        {"no paths", WatchEvent{K::Modify, S::Data, {}}, std::nullopt},
        {"events were lost", WatchEvent{K::Other, S::Any, {"/r/a"}, true}, FolderChanged{"/r", {}, {}, {"/r"}, 0}},
        {"watcher error", WatchError{"broken"}, FolderChanged{"/r", {}, {}, {"/r"}, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(folder_change_from_event("/r", c.report), c.expected) << c.name;
}

TEST(WatchFolderTree, VisitsPreOrderAndPrunesExcludedFolders) {
    const std::map<std::string, std::vector<std::string>> tree{
        {"/r", {"/r/a", "/r/b"}}, {"/r/a", {"/r/a/x"}}, {"/r/a/x", {}}, {"/r/b", {}}};
    std::vector<std::string> visited;
    auto visit = [&](const std::string& folder) {
        visited.push_back(folder);
        return tree.at(folder);
    };
    auto no_error = [] { return std::optional<std::string>(); };
    EXPECT_TRUE(watch_folder_tree("/r", {}, [] { return true; }, visit, no_error).complete);
    EXPECT_EQ(visited, (std::vector<std::string>{"/r", "/r/a", "/r/a/x", "/r/b"}));

    visited.clear();
    const std::vector<std::string> excluded{"/r/a"};
    EXPECT_TRUE(watch_folder_tree("/r", excluded, [] { return true; }, visit, no_error).complete);
    EXPECT_EQ(visited, (std::vector<std::string>{"/r", "/r/b"}));

    visited.clear();
    int asked = 0;
    const WatchWalk stopped = watch_folder_tree(
        "/r", {}, [&] { return ++asked <= 2; }, visit, [] { return std::optional<std::string>("gone"); });
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(stopped.start_error, "gone");
    EXPECT_EQ(visited, (std::vector<std::string>{"/r", "/r/a"}));
}

} // namespace
} // namespace vorna::content
