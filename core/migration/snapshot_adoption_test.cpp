#include "core/migration/snapshot_adoption.h"

#include <gtest/gtest.h>

#include "core/migration/import_lines.h"
#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

namespace st = import_status;
using S = SnapshotSection;
using Texts = std::vector<std::string>;

LegacyWorkspace legacy(std::string name, Texts tabs, std::string layout = "single", Texts peers = {},
                       std::uint64_t active = 0) {
    LegacyWorkspace w{"id", std::move(name), std::move(tabs), active, std::move(layout), std::nullopt, {},
                      std::nullopt, false, false};
    for (std::string& path : peers)
        w.peers.push_back({std::move(path), "details", ""});
    return w;
}

std::string adoption_lines(const std::vector<ReportItem>& items) {
    std::string lines;
    std::size_t position = 0;
    while (auto line = next_import_report_line(items, position)) lines += (lines.empty() ? "" : ", ") + *line;
    return lines;
}

class SnapshotAdoption : public testing::TempFolderTest {
protected:
    void write_snapshot(std::string_view sections) {
        temp.write_file(legacy_snapshot_path,
                        R"({"format": 1, "source": "windows", "location": "C:\\p")" + std::string(sections) + "}");
    }
    std::string file(std::string_view relative) const { return testing::read_file(temp / relative); }
};

TEST_F(SnapshotAdoption, AdoptsPendingSectionsOnceKeepingWhatIsThere) {
    write_snapshot(R"(, "fileShelf": ["/s/a", "/", "/s/a/"], "recentServers": ["smb://b/x", "bogus"],
                      "workspaces": [["w", "Work", ["/w"], 0, "single", null, []]])");
    temp.write_file("explorer/shelf.json", "mine");
    const auto items = adopt_pending_snapshot_sections(temp.path());
    EXPECT_EQ(adoption_lines(items), "Workspaces=imported 1, FileShelf=kept, RecentServers=imported 1");
    EXPECT_EQ(file("explorer/shelf.json"), "mine");
    EXPECT_EQ(file("explorer/recent-servers.json"), "[\n  \"smb://b/x\"\n]");
    EXPECT_EQ(file("explorer/saved-workspaces.json"), R"({
  "items": [
    {
      "id": 1,
      "name": "Work",
      "layout": "single",
      "panes": [
        {
          "tabs": [
            {
              "type": "folder",
              "value": "/w"
            }
          ],
          "active": 0
        }
      ],
      "active_pane": 0
    }
  ],
  "next_id": 1
})");
    EXPECT_EQ(file(adopted_state_path),
              "{\n  \"done\": [\n    \"workspaces\",\n    \"fileShelf\",\n    \"recentServers\"\n  ],\n"
              "  \"pending\": []\n}");
    std::filesystem::remove(temp / "explorer/recent-servers.json");
    EXPECT_TRUE(adopt_pending_snapshot_sections(temp.path()).empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "explorer/recent-servers.json"));

    // Without a snapshot there is nothing to adopt.
    testing::TempFolder bare;
    EXPECT_TRUE(adopt_pending_snapshot_sections(bare.path()).empty());
    EXPECT_FALSE(std::filesystem::exists(bare / adopted_state_path));
}

TEST_F(SnapshotAdoption, ShelfContentDropsRootsAndRepeats) {
    LegacySnapshot snapshot;
    snapshot.file_shelf = Texts{"/s/a", "/", "/s/a/", "/s/b"};
    auto file = snapshot_section_file(snapshot, S::fileShelf);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path, "explorer/shelf.json");
    EXPECT_EQ(file->count, 2u);
    EXPECT_EQ(file->content.value(), "{\n  \"files\": [\n    \"/s/a\",\n    \"/s/b\"\n  ]\n}");
    EXPECT_FALSE(snapshot_section_file(snapshot, S::workspaces));
    EXPECT_FALSE(snapshot_section_file(snapshot, S::index));
    snapshot.recent_servers = Texts{};
    EXPECT_EQ(snapshot_section_file(snapshot, S::recentServers)->content.value(), "[]");
}

TEST(SavedWorkspacesFromSnapshot, FitsLayoutsToThePanesThere) {
    struct Case {
        LegacyWorkspace workspace;
        PaneLayout layout;
        std::size_t panes;
    };
    const Case cases[] = {
        {legacy("a", {"/a"}, "columns3", {"", "/p"}), PaneLayout::columns2, 2},
        {legacy("a", {"/a"}, "grid", {"/p", "/q", "/r"}), PaneLayout::grid, 4},
        {legacy("a", {"/a"}, "rows4", {"/p", "/q", "/r"}), PaneLayout::rows4, 4},
        {legacy("a", {"/a"}, "columns4", {"/p", "/q", "/r", "/s"}), PaneLayout::columns4, 4},
        {legacy("a", {"/a"}, "rows3", {"/p"}), PaneLayout::rows2, 2},
        {legacy("a", {"/a"}, "grid", {"/p"}), PaneLayout::columns2, 2},
        {legacy("a", {"/a"}, "single", {"/p"}), PaneLayout::single, 1},
        {legacy("a", {"/a"}, "Columns2", {"/p"}), PaneLayout::single, 1},
    };
    for (const Case& c : cases) {
        const std::vector<LegacyWorkspace> one{c.workspace};
        const auto saved = saved_workspaces_from_snapshot(one);
        ASSERT_EQ(saved.size(), 1u) << c.workspace.layout;
        EXPECT_EQ(saved[0].layout, c.layout) << c.workspace.layout;
        EXPECT_EQ(saved[0].panes.size(), c.panes) << c.workspace.layout;
    }
    const std::vector<LegacyWorkspace> mixed{legacy(" ", {"/a"}), legacy("Empty", {"", ""}), legacy(" One ", {"/1"}),
                                             legacy("Two", {"", "/2a", "/2b"}, "single", {}, 9)};
    const auto saved = saved_workspaces_from_snapshot(mixed);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].id, 1u);
    EXPECT_EQ(saved[0].name, "One");
    EXPECT_EQ(saved[1].id, 2u);
    EXPECT_EQ(saved[1].panes[0].tabs.size(), 2u);
    EXPECT_EQ(saved[1].panes[0].active, 1u);
}

TEST(RecentServersFromSnapshot, KeepsTheLegacyOrderAndEight) {
    const Texts ten{"smb://a/x", "smb://b/x", "smb://a/x", "nonsense", "smb://c/x", "smb://d/x", "smb://e/x",
                    "smb://f/x", "smb://g/x", "smb://h/x", "smb://i/x", "smb://j/x"};
    EXPECT_EQ(recent_servers_from_snapshot(ten), (Texts{"smb://a/x", "smb://b/x", "smb://c/x", "smb://d/x",
                                                        "smb://e/x", "smb://f/x", "smb://g/x", "smb://h/x"}));
    EXPECT_EQ(recent_servers_from_snapshot(Texts{"SMB://Host/Share"}), Texts{"smb://host/Share"});
}

TEST(IndexSettingsFromSnapshot, SortsExclusionsAndDropsRepeats) {
    const IndexSettings settings = index_settings_from_snapshot(
        LegacyIndex{{"/a", "/a/", ""}, {"", "/x", "C:\\y", "\\\\srv\\z", "*.tmp", "*.tmp", "/x/"}, std::nullopt});
    EXPECT_EQ(settings.folders, Texts{"/a"});
    EXPECT_EQ(settings.excluded, (Texts{"/x", "C:\\y", "\\\\srv\\z"}));
    EXPECT_EQ(settings.patterns.back(), "*.tmp");
    EXPECT_EQ(settings.patterns.size(), IndexSettings{}.patterns.size() + 1);
    EXPECT_TRUE(settings.live);
}

TEST_F(SnapshotAdoption, FailedSavesTakeBackOnlyUnchangedFiles) {
    auto files = [] {
        std::vector<SectionFile> list;
        list.push_back({S::fileShelf, std::string("shelf"), "explorer/shelf.json", 1});
        list.push_back({S::recentServers, std::string("servers"), "explorer/recent-servers.json", 1});
        list.push_back({S::workspaces, std::unexpected(std::string("bad text")), "explorer/saved-workspaces.json", 0});
        return list;
    };
    const auto refuse = [](const std::filesystem::path&, const Adopted&) -> std::expected<void, StoreError> {
        return std::unexpected(StoreError::with_message(ErrorKind::Other, "disk full"));
    };
    auto first = adopt_snapshot_files(temp.path(), files(), refuse);
    EXPECT_EQ(adoption_lines(first), "FileShelf=failed (migration/snapshot-adopted.json에 기록하지 못함: disk full), "
                               "RecentServers=failed (migration/snapshot-adopted.json에 기록하지 못함: disk full), "
                               "Workspaces=failed (migration/snapshot-adopted.json에 기록하지 못함: disk full)");
    EXPECT_FALSE(std::filesystem::exists(temp / "explorer"));

    // The first save goes through, the second does not; meanwhile someone
    // changed the shelf file this run wrote.
    int saves = 0;
    const auto second_fails = [&](const std::filesystem::path& path,
                                  const Adopted& adopted) -> std::expected<void, StoreError> {
        if (++saves == 1) return save_adopted_state(path, adopted);
        temp.write_file("explorer/shelf.json", "changed");
        return refuse(path, adopted);
    };
    auto second = adopt_snapshot_files(temp.path(), files(), second_fails);
    const std::string failed = "failed (migration/snapshot-adopted.json에 완료를 기록하지 못함: disk full)";
    EXPECT_EQ(adoption_lines(second), "FileShelf=" + failed + ", RecentServers=" + failed + ", Workspaces=failed (bad text)");
    EXPECT_EQ(file("explorer/shelf.json"), "changed");
    EXPECT_FALSE(std::filesystem::exists(temp / "explorer/recent-servers.json"));
    EXPECT_EQ(load_adopted_state(temp.path()),
              (Adopted{{}, {S::fileShelf, S::recentServers, S::workspaces}}));
}

TEST_F(SnapshotAdoption, ReadsTheRecordInEveryForm) {
    temp.write_file(complete_report_path, R"({"format": 1, "source": "mac", "location": "", "time": 0,
        "complete": true, "items": [{"item": "workspaces", "state": "kept", "target": "w"},
                                    {"item": "fileShelf", "state": "failed", "reason": "r"}]})");
    temp.write_file(attempt_report_path, R"({"format": 1, "source": "mac", "location": "", "time": 0,
        "complete": false, "items": [{"item": "fileShelf", "state": "imported", "count": 1, "target": "s"},
                                     {"item": "recentServers", "state": "failed", "reason": "r"}]})");
    struct Case {
        std::string_view text;
        Adopted adopted;
    };
    const Case cases[] = {
        {R"(["workspaces"])", {{S::workspaces}, {}}},
        {R"(["fileShelf", "recentServers", "fileShelf"])", {{S::fileShelf, S::fileShelf}, {S::recentServers}}},
        {R"({"done": ["fileShelf"]})", {{S::fileShelf}, {}}},
        {R"({"pending": ["workspaces"], "other": 1})", {{}, {S::workspaces}}},
        {R"([["index"], [{"history": null}]])", {{S::index}, {S::history}}},
        {R"([])", {}},
        {R"({"done": [], "done": []})", {}},
        {R"({"done": ["fileShelf"]} x)", {}},
        {R"([[], [], []])", {}},
        {R"(["Workspaces"])", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        temp.write_file(adopted_state_path, c.text);
        EXPECT_EQ(load_adopted_state(temp.path()), c.adopted) << c.text;
    }
    std::filesystem::remove(temp / adopted_state_path);
    EXPECT_EQ(load_adopted_state(temp.path()), Adopted{});
}

} // namespace
} // namespace vorna::core
