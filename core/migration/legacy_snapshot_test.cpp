#include "core/migration/legacy_snapshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/shortcuts/key_combination.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::string with(std::string_view members) {
    return R"({"format": 1, "source": "mac", "location": "/p")" + std::string(members) + "}";
}

TEST(LegacySnapshotText, ReadsWhatIsUsableAndNothingElse) {
    struct Case {
        std::string text;
        bool reads;
    };
    const std::string workspace = R"({"id": "w", "name": "n", "tabs": [], "activeIndex": 0, "layout": "single")";
    const Case cases[] = {
        {"", false},
        {" \n\t", false},
        {"[]", false},
        {R"(["x"])", false},
        {with(""), true},
        {R"({"format": 7, "source": "windows", "location": ""})", true},
        {R"({"format": -1, "source": "mac", "location": ""})", false},
        {R"({"format": 1.5, "source": "mac", "location": ""})", false},
        {R"({"format": 1, "source": "linux", "location": ""})", false},
        {R"({"format": 1, "source": "mac"})", false},
        {with(R"(, "source": "mac")"), false},
        {with(R"(, "indexLive": null)"), true},
        {with(R"(, "indexLive": 1)"), false},
        {with(R"(, "notes": {"any": [1, 2]})"), true},
        {with(R"(, "fileShelf": [], "fileShelf": [])"), false},
        {with(R"(, "fileShelf": ["/a", 2])"), false},
        {with(R"(, "contentShortcut": {"shortcut": "control+space"})"), false},
        {with(R"(, "contentShortcut": {"shortcut": null, "enabled": true})"), true},
        {with(R"(, "browserShortcut": {"shortcut": "control+nokey+", "enabled": true})"), false},
        {with(R"(, "workspaces": [)" + workspace + "}])"), false},
        {with(R"(, "workspaces": [)" + workspace + R"(, "peers": []}])"), true},
        {with("") + " x", false},
        {with("") + " \n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(legacy_snapshot_from_text(c.text).has_value(), c.reads) << c.text;
    auto bare = legacy_snapshot_from_text(with(R"(, "indexLive": null, "contentShortcut": {"enabled": false})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->index_live, std::nullopt);
    EXPECT_EQ(bare->content_shortcut, (GlobalShortcut{std::nullopt, false}));
    auto workspaces = legacy_snapshot_from_text(with(R"(, "workspaces": [)" + workspace + R"(, "peers": []}])"));
    EXPECT_FALSE(workspaces->workspaces->front().hidden);
    EXPECT_FALSE(workspaces->workspaces->front().view);
}

TEST(LegacySnapshotText, WritesInMemberOrderAndReadsBack) {
    LegacySnapshot snapshot;
    snapshot.source = ImportSource::windows;
    snapshot.location = "C:\\Users\\u";
    snapshot.content_shortcut = GlobalShortcut{std::nullopt, true};
    snapshot.browser_shortcut = GlobalShortcut{split_shortcut_text("ctrl+shift+b"), false};
    snapshot.workspaces = std::vector<LegacyWorkspace>{
        {"w1", "Work", {"/a"}, 0, "columns2", "details", {{"/b", "list", "*.txt"}}, "name", true, false}};
    snapshot.file_shelf = std::vector<std::string>{};
    snapshot.index_live = false;
    const std::string text = legacy_snapshot_text(snapshot).value();
    EXPECT_EQ(text, R"({
  "format": 1,
  "source": "windows",
  "location": "C:\\Users\\u",
  "contentShortcut": {
    "shortcut": null,
    "enabled": true
  },
  "browserShortcut": {
    "shortcut": "control+shift+b",
    "enabled": false
  },
  "workspaces": [
    {
      "id": "w1",
      "name": "Work",
      "tabs": [
        "/a"
      ],
      "activeIndex": 0,
      "layout": "columns2",
      "view": "details",
      "peers": [
        {
          "path": "/b",
          "mode": "list",
          "filter": "*.txt"
        }
      ],
      "sort": "name",
      "descending": true,
      "hidden": false
    }
  ],
  "fileShelf": [],
  "indexLive": false
})");
    EXPECT_EQ(legacy_snapshot_from_text(text), snapshot);
}

TEST(LegacySnapshotFile, MissingOrUnreadableIsNone) {
    testing::TempFolder temp;
    EXPECT_FALSE(read_legacy_snapshot(temp.path()));
    temp.write_file(legacy_snapshot_path, with(R"(, "fileShelf": ["/s"])"));
    EXPECT_EQ(read_legacy_snapshot(temp.path())->file_shelf, std::vector<std::string>{"/s"});
    std::filesystem::remove(temp / legacy_snapshot_path);
    ASSERT_EQ(::mkfifo((temp / legacy_snapshot_path).c_str(), 0600), 0);
    EXPECT_FALSE(read_legacy_snapshot(temp.path()));
}

} // namespace
} // namespace vorna::core
