// Customize Folder in the real program over a data folder it cannot write:
// the chosen colour is told on the error output as not saved, and the label
// stays for the rest of the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class CustomizeFolderOnX11 : public ExplorerOnX11 {};

TEST_F(CustomizeFolderOnX11, AColourThatCannotBeSavedIsToldAndKeptForTheRun) {
    const std::filesystem::path explorer = temp / "data" / "explorer";
    std::filesystem::create_directories(explorer);
    std::filesystem::permissions(explorer, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::vector<std::string> argv{VORNA_EXPLORER_PATH, start.string()};
    // Root writes anywhere: without the override the folder's mode holds for it too.
    if (::geteuid() == 0)
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner", "--"});
    RunningChild program = RunningChild::start(argv, options(), (temp / "output.txt").string());
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", id}));
    const auto open_sheet = [&] {
        const auto row = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "inner"; });
        ASSERT_TRUE(row) << output();
        ASSERT_TRUE(press_at(id, *row, "3"));
        click_menu_item(id, "Customize Folder…");
        ASSERT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "folder-color:default"; })) << output();
    };

    open_sheet();
    click_node(id, [](const DumpNode& n) { return n.element_id == "folder-color:blue"; });
    EXPECT_TRUE(eventually([&] { return output().find("폴더 색을 저장하지 못함: ") != std::string::npos; })) << output();
    EXPECT_FALSE(std::filesystem::exists(explorer / "folder-colors.json"));
    // The window tells it too, since the colour it shows would be gone at the next start.
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.role == "heading" &&
               n.label == "The folder colour could not be saved. It will not show after the next start.";
    })) << output();
    click_node(id, [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-scrim"; });
    }));

    open_sheet();
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.element_id == "folder-color:blue" && n.has_state("checked"); }))
        << "the label is kept in memory";
    screenshot(*window, "customize-folder-unsaved.png");
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    std::filesystem::permissions(explorer, std::filesystem::perms::owner_all);
}

} // namespace
} // namespace vorna::ui
