// The real program in a folder of a real rclone mount (a local folder served
// through FUSE): the window works there, and workspace.json keeps only the
// tabs on local folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support/child_process.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using vorna::testing::run_child;
using vorna::testing::RunningChild;
using namespace vorna::ui::e2e;

// The mount point as the kernel writes it in the mount table.
std::string mount_table_form(const std::filesystem::path& path) {
    std::string text;
    for (char c : path.string()) {
        if (c == ' ')
            text += "\\040";
        else
            text += c;
    }
    return text;
}

// Lifts the mount even when rclone had to be killed.
struct LazyUnmount {
    std::filesystem::path point;
    ~LazyUnmount() { (void)run_child({"fusermount3", "-u", "-z", point.string()}); }
};

TEST_F(ExplorerOnX11, TabsOnAnRcloneMountStayOutOfTheSavedWorkspace) {
    const std::filesystem::path served = temp / "served";
    const std::filesystem::path drive = temp / "Cloud Drive";
    std::filesystem::create_directories(served / "docs");
    std::filesystem::create_directories(drive);
    RunningChild rclone =
        RunningChild::start({"/usr/bin/rclone", "mount", served.string(), drive.string(), "--config", "/dev/null"}, {},
                            (temp / "rclone.txt").string());
    ASSERT_GT(rclone.pid(), 0);
    const LazyUnmount unmount{drive};
    const std::string table_entry = " " + mount_table_form(drive) + " fuse.rclone ";
    ASSERT_TRUE(eventually([&] { return read_text("/proc/self/mounts").find(table_entry) != std::string::npos; }))
        << read_text(temp / "rclone.txt");
    ASSERT_TRUE(std::filesystem::is_directory(drive / "docs"));

    RunningChild program = launch({(drive / "docs").string()});
    ASSERT_TRUE(window_of(program.pid())) << output();
    // A second launch hands a local folder over; the window opens a tab for it.
    const auto second = run_child({VORNA_EXPLORER_PATH, start.string()}, options());
    EXPECT_EQ(second.exit_code, 0) << second.err;
    EXPECT_TRUE(eventually([&] {
        auto panes = saved_panes();
        return panes && current_folder(panes->front()) == start.string();
    })) << read_text(temp / "data" / "explorer" / "workspace.json")
        << output();
    EXPECT_TRUE(eventually([&] { return shown_tabs() == 2; })) << "the tab on the drive stays open";
    const std::string saved = read_text(temp / "data" / "explorer" / "workspace.json");
    EXPECT_EQ(saved.find("Cloud Drive"), std::string::npos) << saved;
}

} // namespace
} // namespace vorna::ui
