// Copying from the real program to other X11 programs, and the copy outliving
// the program through the clipboard manager.
#include <gtest/gtest.h>

#include "testing/x11_selection_peers.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class ClipboardOnX11 : public ExplorerOnX11 {
protected:
    std::string clipboard_text() {
        return run_child({"xclip", "-o", "-selection", "clipboard"},
                         {.extra_environment = {"DISPLAY=" + server->display()}})
            .out;
    }
};

TEST_F(ClipboardOnX11, TheAddressBarsTextIsCopiedForOtherProgramsAndOutlivesTheProgram) {
    vorna::testing::TestClipboardManager manager(server->display());
    RunningChild program = launch({(start / "inner").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);

    std::vector<DumpNode> nodes;
    const auto find_in_dump = [&](const std::function<bool(const DumpNode&)>& match) -> std::optional<DumpNode> {
        std::optional<DumpNode> found;
        eventually([&] {
            nodes = latest_nodes();
            for (const DumpNode& node : nodes) {
                if (match(node)) found = node;
            }
            return found.has_value();
        });
        return found;
    };
    // The current folder's crumb turns the address bar into a text field holding the path.
    const auto crumb = find_in_dump([](const DumpNode& node) { return node.label.starts_with("Edit folder path: "); });
    ASSERT_TRUE(crumb);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(crumb->x + crumb->width / 2)),
                         std::to_string(static_cast<int>(crumb->y + crumb->height / 2))}) &&
                xdotool({"click", "1"}));
    ASSERT_TRUE(find_in_dump([](const DumpNode& node) { return node.element_id == "address:input"; }));

    ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
    ASSERT_TRUE(xdotool({"key", "ctrl+c"}));
    const std::string path = (start / "inner").string();
    std::string copied;
    EXPECT_TRUE(eventually([&] { return (copied = clipboard_text()) == path; })) << copied;

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    // The program is gone; the manager took the text at its exit and serves it now.
    EXPECT_EQ(manager.saved(), path);
    EXPECT_EQ(clipboard_text(), path);
}

} // namespace
} // namespace vorna::ui
