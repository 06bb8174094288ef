// The windows' remote-place test as the program builds it, over a mount
// table written for the test: folders below a remote mount stay out of
// workspace.json, and a workspace of nothing else cannot be saved.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/mounts/remote_mounts.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/remote_connect.h"
#include "ui/sheets/save_workspace_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

core::Location folder_location(const fs::path& path) {
    return core::Location{core::Location::Folder{path.string()}};
}

// The mount point as the kernel writes it in the table.
std::string escaped_mount_point(const fs::path& path) {
    std::string text;
    for (char c : path.string()) {
        if (c == ' ')
            text += "\\040";
        else
            text += c;
    }
    return text;
}

TEST(RemotePlaces, TabsBelowAnRcloneMountAreNotSavedAndCannotMakeAWorkspace) {
    TempFolder temp;
    ScopedEnv home_env{"HOME", temp.make_folder("home").string()};
    const fs::path drive = temp.make_folder("My Drive");
    temp.make_folder("My Drive/docs");
    const fs::path local = temp.make_folder("local");
    const fs::path table =
        temp.write_file("mounts", "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                  "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
                                  "drive: " +
                                      escaped_mount_point(drive) + " fuse.rclone rw,nosuid,nodev 0 0\n");
    auto mounts = std::make_shared<platform::RemoteMounts>(table.string());
    mounts->refresh();
    ExplorerHarness h(temp / "data");
    h.services.on_remote_place = platform::remote_place_check(mounts);

    auto view = h.open((drive / "docs").string());
    h.dispatch(view, {core::ScreenCommand::NewTab{}});
    h.dispatch(view, {core::ScreenCommand::Navigate{folder_location(local)}});
    ASSERT_EQ(h.read(view).screen.workspace.panes.at(0).tabs.size(), 2u);
    const std::string workspace = vorna::testing::read_file(temp / "data/explorer/workspace.json");
    EXPECT_NE(workspace.find(local.string()), std::string::npos) << workspace;
    EXPECT_EQ(workspace.find("My Drive"), std::string::npos) << workspace;

    // A window whose only tab is on the drive has no place a workspace could keep.
    auto remote_only = h.open(drive.string());
    h.update(remote_only,
             [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::SaveWorkspace{}}, cx); });
    h.update(remote_only, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sheets->sheet_inputs.at(0)->set_text("Drive");
        cx.notify();
    });
    h.update(remote_only, [](ExplorerView& v, ExplorerView::Cx& cx) { confirm_sheet(v, cx); });
    ASSERT_TRUE(h.read(remote_only).sheet.has_value());
    EXPECT_EQ(h.read(remote_only).sheets->sheet_error,
              "There is no location to save. Shared address locations are not saved in workspaces.");
    EXPECT_TRUE(h.t.bounds_of(h.last_window, "sheet-error").has_value());
    EXPECT_FALSE(fs::exists(temp / "data/explorer/saved-workspaces.json"));
}

} // namespace
} // namespace vorna::ui
