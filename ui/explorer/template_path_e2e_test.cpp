// New from Template… on a desktop without the portal that shows the file
// chooser (the session bus cannot be reached), in the real program on a
// private X server: the window says so and takes the template's typed path;
// a path that names no file keeps the card open with the reason, one that
// names a file is copied into the shown folder.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

TEST_F(ExplorerOnX11, WithoutAPortalNewFromTemplateTakesATypedFilePath) {
    const fs::path templates = temp / "templates";
    fs::create_directories(templates);
    std::ofstream(templates / "report.md") << "# Report\n";
    RunningChild program =
        launch({start.string()}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (temp / "no-session-bus").string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    click_settled_node(window, [](const DumpNode& n) { return n.element_id == "cmd:new"; });
    click_menu_item(window, "New from Template…");
    ASSERT_TRUE(find_node([](const DumpNode& n) {
        return n.label == "The file chooser cannot be opened on this desktop. Type the file's path instead.";
    })) << output();
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "textbox" && n.has_state("focused"); }))
        << output();

    // A folder is no template.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", templates.string()}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
    const std::optional<DumpNode> refused = find_node([](const DumpNode& n) { return n.element_id == "sheet-error"; });
    ASSERT_TRUE(refused) << output();
    EXPECT_EQ(refused->label, "There is no file at this path.");

    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", (templates / "report.md").string()}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
    EXPECT_TRUE(eventually([&] { return read_text(start / "report.md") == "# Report\n"; })) << output();
    EXPECT_EQ(read_text(templates / "report.md"), "# Report\n");
}

} // namespace
} // namespace vorna::ui
