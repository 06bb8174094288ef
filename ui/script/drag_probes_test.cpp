#include "ui/script/drag_probes.h"

#include <fstream>

#include <gtest/gtest.h>

#include "kelv/testing/test_app.h"
#include "test_support/temp_folder.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

TEST(ScriptPathSnapshots, TellWhatADragCouldHaveChanged) {
    vorna::testing::TempFolder temp;
    const fs::path file = temp.write_file("f.txt", "abc");
    const fs::path folder = temp.make_folder("folder");
    const fs::path child = temp.write_file("folder/child.txt", "one");
    fs::create_symlink(file, temp / "link");
    fs::create_symlink(temp / "gone", temp / "dangling");

    EXPECT_FALSE(snapshot_path((temp / "dangling").string()).present);
    EXPECT_EQ(snapshot_path((temp / "missing").string()), PathSnapshot{});
    const PathSnapshot linked = snapshot_path((temp / "link").string());
    EXPECT_EQ(linked.content, "abc");
    EXPECT_EQ(linked, snapshot_path(file.string()));
    const PathSnapshot folder_before = snapshot_path(folder.string());
    EXPECT_TRUE(folder_before.is_folder);
    EXPECT_EQ(folder_before.content, std::nullopt);

    std::ofstream(child, std::ios::binary) << "two";
    EXPECT_EQ(snapshot_path(folder.string()), folder_before) << "a child's content is not the folder's";
    std::ofstream(file, std::ios::binary | std::ios::app) << "d";
    EXPECT_NE(snapshot_path(file.string()), linked);
}

TEST(ScriptInput, ReachesTheWindowAsPlatformInputWhileItIsOpen) {
    kelv::TestApp t;
    int presses = 0;
    const kelv::WindowId window = t.open_window({200, 100}, [&](kelv::Window&, kelv::App&) {
        return kelv::div().id("target").size_full().on_mouse_down(kelv::MouseButton::left,
                                                                   [&](const kelv::MouseDownEvent&, kelv::Window&, kelv::App&) { ++presses; });
    });
    t.run_until_parked();
    kelv::AsyncApp app(t.app());
    ASSERT_TRUE(dispatch_script_input(app, window, kelv::MouseDownEvent{.position = {10, 10}}).has_value());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(script_drag_active(app, window), false);

    t.app().close_window(window);
    EXPECT_EQ(dispatch_script_input(app, window, kelv::MouseDownEvent{.position = {10, 10}}).error(), "window not found");
    EXPECT_EQ(script_drag_active(app, window).error(), "window not found");
}

} // namespace
} // namespace vorna::ui
