#include "core/workspace/saved_workspace_actions.h"

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

class SavedWorkspaceActionsTest : public vorna::testing::TempFolderTest {};

Location folder(std::string path) { return Location{Location::Folder{std::move(path)}}; }

bool on_share(const Location& location) {
    const auto* f = std::get_if<Location::Folder>(&location.place);
    return f != nullptr && f->path.starts_with("/net/");
}

TEST_F(SavedWorkspaceActionsTest, SaveUnderNameRefusesWithTheDialogTexts) {
    const ExplorerWorkspace local = ExplorerWorkspace::make(folder("/home/u"));
    const ExplorerWorkspace remote = ExplorerWorkspace::make(folder("/net/share"));
    struct Case {
        std::string name;
        const ExplorerWorkspace* workspace;
        std::string message;
    };
    const std::vector<Case> cases{
        {"  \t ", &local, "Enter a workspace name."},
        {"Work", &remote,
         "There is no location to save. Shared address locations are not saved in workspaces."},
    };
    for (const Case& c : cases) {
        SavedWorkspaces copy;
        const auto saved =
            save_workspace_under_name(UiLanguage::English, c.name, *c.workspace, temp.path(), on_share, copy);
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error(), c.message);
        EXPECT_EQ(copy, SavedWorkspaces{});
    }
    EXPECT_FALSE(std::filesystem::exists(saved_workspaces_path(temp.path())));
}

TEST_F(SavedWorkspaceActionsTest, SaveUnderNameKeepsTheLocalPlacesInTheFileAndTheViewCopy) {
    ExplorerWorkspace workspace = ExplorerWorkspace::make(folder("/home/u"));
    workspace.active_tab().push(folder("/net/share/x")); // now on a share: the local place is kept
    workspace.open_tab(Location{Location::Trash{}});
    SavedWorkspaces copy;
    ASSERT_TRUE(save_workspace_under_name(UiLanguage::English, "  My   work ", workspace, temp.path(), on_share, copy));

    const auto stored = load_saved_workspaces(saved_workspaces_path(temp.path()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, copy);
    ASSERT_EQ(copy.items.size(), 1u);
    EXPECT_EQ(copy.items[0].id, 1u);
    EXPECT_EQ(copy.items[0].name, "My work");
    EXPECT_EQ(copy.items[0].panes[0].tabs, (std::vector<Location>{folder("/home/u"), Location{Location::Trash{}}}));

    // Without a data folder only the view's copy changes.
    SavedWorkspaces own;
    ASSERT_TRUE(save_workspace_under_name(UiLanguage::English, "B", workspace, std::nullopt, on_share, own));
    EXPECT_EQ(own.names(), std::vector<std::string>{"B"});
    EXPECT_EQ(load_saved_workspaces(saved_workspaces_path(temp.path()))->names(), std::vector<std::string>{"My work"});
}

TEST_F(SavedWorkspaceActionsTest, AFailedCycleLeavesFileAndViewCopyAlone) {
    // A file where the store's folder belongs: nothing can be locked, read or written.
    temp.write_file("explorer", "{\"items\": 5}");
    SavedWorkspaces copy;
    copy.add("Kept", ExplorerWorkspace::make(folder("/a")));
    const SavedWorkspaces before = copy;

    const auto saved = save_workspace_under_name(UiLanguage::English, "New", ExplorerWorkspace::make(folder("/b")),
                                                 temp.path(), on_share, copy);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("Could not save the workspace: ")) << saved.error();
    EXPECT_GT(saved.error().size(), std::string_view("Could not save the workspace: ").size());

    const auto deleted = delete_saved_workspace(1, temp.path(), copy);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(delete_workspace_failed_title(UiLanguage::English), "Could Not Delete Workspace");

    EXPECT_EQ(copy, before);
    EXPECT_EQ(vorna::testing::read_file(temp / "explorer"), "{\"items\": 5}");
    // The menus fall back to the view's copy while the file cannot be read.
    EXPECT_EQ(current_saved_workspaces(temp.path(), copy), before);
}

TEST_F(SavedWorkspaceActionsTest, DeleteAndOpenActOnTheFirstEntryWithTheId) {
    const auto path = saved_workspaces_path(temp.path());
    SavedWorkspaces file;
    file.add("One", ExplorerWorkspace::make(folder("/1")));
    file.add("Two", ExplorerWorkspace::make(folder("/2")));
    file.items.push_back(file.items[0]); // a hand-edited twin of id 1
    file.items.back().name = "Twin";
    ASSERT_TRUE(save_saved_workspaces(file, path));

    SavedWorkspaces copy; // another window saved these: the file is what counts
    EXPECT_EQ(current_saved_workspaces(temp.path(), copy), file);
    EXPECT_EQ(find_saved_workspace(file, 1)->name, "One");
    EXPECT_EQ(find_saved_workspace(file, 9), std::nullopt);

    ASSERT_TRUE(delete_saved_workspace(1, temp.path(), copy));
    EXPECT_EQ(copy.names(), (std::vector<std::string>{"Two", "Twin"}));
    EXPECT_EQ(copy.next_id, 2u);
    EXPECT_EQ(*load_saved_workspaces(path), copy);

    // Without a data folder the view's copy is the list.
    SavedWorkspaces own = copy;
    ASSERT_TRUE(delete_saved_workspace(2, std::nullopt, own));
    EXPECT_EQ(own.names(), std::vector<std::string>{"Twin"});
    EXPECT_EQ(current_saved_workspaces(std::nullopt, own), own);
}

} // namespace
} // namespace vorna::core
