#include "core/workspace/workspace_file.h"

#include <gtest/gtest.h>

#include "core/path/path.h"
#include "core/workspace/workspace_json.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using vorna::testing::read_file;
class WorkspaceFileTest : public vorna::testing::TempFolderTest {};

Location folder(std::string path) { return Location{Location::Folder{std::move(path)}}; }

// Everything under /net counts as a remote place.
bool on_net(const Location& place) {
    const auto* folder = std::get_if<Location::Folder>(&place.place);
    return folder != nullptr && path_within(folder->path, "/net");
}

Tab tab(std::uint64_t id, std::vector<Location> entries, std::uint64_t index = 0) {
    return Tab{.id = id, .history = {.entries = std::move(entries), .index = index}};
}

ExplorerWorkspace workspace_of(std::vector<Pane> panes, PaneLayout layout) {
    ExplorerWorkspace workspace{.panes = std::move(panes), .next_id = 9, .layout = layout};
    workspace.vertical = is_rows_layout(layout);
    return workspace;
}

TEST(WorkspaceJson, MemberWritersUseTheStoredForms) {
    json::JsonWriter writer(json::JsonStyle::pretty);
    writer.begin_object();
    json_pretty_member_location(writer, "tabs", std::vector<Location>{folder("/a"), Location{Location::Trash{}}});
    json_pretty_member_location(writer, "entries", {});
    json_pretty_member_layout(writer, PaneLayout::rows3);
    writer.end_object();
    EXPECT_EQ(*writer.take(), "{\n  \"tabs\": [\n    {\n      \"type\": \"folder\",\n      \"value\": \"/a\"\n    },\n"
                              "    {\n      \"type\": \"trash\"\n    }\n  ],\n  \"entries\": [],\n"
                              "  \"layout\": \"rows3\"\n}");
}

TEST(WorkspaceFile, LeavesRemotePlacesOut) {
    const auto history = workspace_for_file(
        workspace_of({Pane{.tabs = {tab(1, {folder("/a"), folder("/net/b"), folder("/c")}, 1)}}}, PaneLayout::single),
        on_net);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->panes[0].tabs[0].history, (TabHistory{.entries = {folder("/a"), folder("/c")}, .index = 0}));
    EXPECT_EQ(history->next_id, 9u);

    ExplorerWorkspace grid = workspace_of({Pane{.tabs = {tab(1, {folder("/a")})}}, Pane{.tabs = {tab(2, {folder("/b")})}},
                                           Pane{.tabs = {tab(3, {Location{Location::Trash{}}})}},
                                           Pane{.tabs = {tab(4, {folder("/net/x")}), tab(5, {folder("/net/y")})}}},
                                          PaneLayout::grid);
    grid.active_pane = 3;
    const auto three = workspace_for_file(grid, on_net);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->panes.size(), 3u);
    EXPECT_EQ(three->active_pane, 2u);
    EXPECT_EQ(three->layout, PaneLayout::columns3);

    ExplorerWorkspace rows = workspace_of(
        {Pane{.tabs = {tab(1, {folder("/net/a")}), tab(2, {folder("/b")}), tab(3, {folder("/net/c")})}, .active = 2},
         Pane{.tabs = {tab(4, {folder("/net/x")})}}, Pane{.tabs = {tab(5, {Location{Location::Recent{}}})}}},
        PaneLayout::rows3);
    const auto two = workspace_for_file(rows, on_net);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->panes[0].active, 0u); // the kept tab before the old active one
    EXPECT_EQ(two->layout, PaneLayout::rows2);
    EXPECT_TRUE(two->vertical);

    EXPECT_EQ(workspace_for_file(ExplorerWorkspace::make(folder("/net/share")), on_net), std::nullopt);
}

TEST_F(WorkspaceFileTest, WorkspaceFileIsWrittenInItsFixedForm) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/home/u"));
    workspace.open_tab(Location{Location::Trash{}});
    workspace.open_tab(Location{Location::Tag{"일 \"quoted\""}});
    workspace.set_layout(PaneLayout::rows2);
    ASSERT_TRUE(save_workspace_file(workspace, temp.path(), on_net));
    EXPECT_EQ(read_file(temp / "explorer/workspace.json"), R"({
  "panes": [
    {
      "tabs": [
        {
          "id": 1,
          "history": {
            "entries": [
              {
                "type": "folder",
                "value": "/home/u"
              }
            ],
            "index": 0
          }
        },
        {
          "id": 2,
          "history": {
            "entries": [
              {
                "type": "trash"
              }
            ],
            "index": 0
          }
        },
        {
          "id": 3,
          "history": {
            "entries": [
              {
                "type": "tag",
                "value": "일 \"quoted\""
              }
            ],
            "index": 0
          }
        }
      ],
      "active": 2
    },
    {
      "tabs": [
        {
          "id": 4,
          "history": {
            "entries": [
              {
                "type": "tag",
                "value": "일 \"quoted\""
              }
            ],
            "index": 0
          }
        }
      ],
      "active": 0
    }
  ],
  "active_pane": 1,
  "orientation": "vertical",
  "layout": "rows2",
  "next_id": 5
})");
}

TEST_F(WorkspaceFileTest, NothingToStoreDeletesTheWorkspaceFile) {
    const ExplorerWorkspace remote_only = ExplorerWorkspace::make(folder("/net/share/docs"));
    EXPECT_TRUE(save_workspace_file(remote_only, temp.path(), on_net)); // no file yet: silent
    ASSERT_TRUE(save_workspace_file(ExplorerWorkspace::make(folder("/a")), temp.path(), on_net));
    ASSERT_TRUE(std::filesystem::exists(temp / "explorer/workspace.json"));
    EXPECT_TRUE(save_workspace_file(remote_only, temp.path(), on_net));
    EXPECT_FALSE(std::filesystem::exists(temp / "explorer/workspace.json"));
    EXPECT_TRUE(save_workspace_file(remote_only, std::nullopt, on_net));
}

TEST_F(WorkspaceFileTest, AFailedWorkspaceSaveIsReportedOnStandardError) {
    temp.write_file("explorer", "a file where the folder should be");
    ::testing::internal::CaptureStderr();
    const auto saved = save_workspace_file(ExplorerWorkspace::make(folder("/a")), temp.path(), on_net);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(saved);
    EXPECT_EQ(err, "작업공간을 저장하지 못함: " + saved.error().display_text() + "\n");
    EXPECT_EQ(read_file(temp / "explorer"), "a file where the folder should be");
}

} // namespace
} // namespace vorna::core
