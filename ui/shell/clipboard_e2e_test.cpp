// Copying from the real program to other X11 programs, and the copy outliving
// the program through the clipboard manager; files copied in other programs,
// in the forms they write, pasted in the window; the tool that holds the
// program's copied files ending with the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

using vorna::testing::bytes_of;

TEST_F(ClipboardOnX11, FilesCopiedInTheFormsOtherFileManagersWriteArePasted) {
    std::filesystem::create_directories(temp / "src");
    std::ofstream(temp / "src" / "a.txt") << "a";
    std::ofstream(temp / "src" / "b.txt") << "b";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(find_node(row_named("note.txt"))) << output();
    const std::string uri = "file://" + (temp / "src").string();
    using namespace std::string_literals;
    // A copied-files list ended by a NUL, a URI list ended by CRLF and a NUL.
    const std::pair<std::string, std::string> offers[] = {
        {"x-special/gnome-copied-files", "copy\n" + uri + "/a.txt\0"s},
        {"text/uri-list", uri + "/b.txt\r\n\0"s},
    };
    for (const auto& [type, text] : offers) {
        vorna::testing::TestSelectionOwner owner(server->display(), "CLIPBOARD", {.formats = {{type, bytes_of(text)}}});
        const std::string name = type == "text/uri-list" ? "b.txt" : "a.txt";
        ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+v"}));
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(start / name); })) << type << output();
        EXPECT_TRUE(find_node(row_named(name))) << type;
    }
}

TEST_F(ClipboardOnX11, AFileListThatDoesNotReadIsReportedInTheWindow) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    ASSERT_TRUE(find_node(row_named("note.txt"))) << output();
    vorna::testing::TestSelectionOwner owner(server->display(), "CLIPBOARD",
                                             {.formats = {{"x-special/gnome-copied-files", bytes_of("copy\nhttp://x/y\n")}}});
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+v"}));
    EXPECT_TRUE(find_node([](const DumpNode& n) { return n.label == "The list of files on the clipboard could not be read."; }))
        << output();
}

TEST_F(ClipboardOnX11, TheToolHoldingTheCopiedFilesEndsWithTheProgram) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(*window)}));
    click_node(std::to_string(*window), row_named("note.txt"));
    ASSERT_TRUE(find_node(selected_row_named("note.txt"))) << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+c"}));
    const auto offered = [&](const std::string& type) {
        return run_child({"xclip", "-o", "-selection", "clipboard", "-t", type},
                         {.extra_environment = {"DISPLAY=" + server->display()}});
    };
    EXPECT_TRUE(eventually([&] {
        return offered("x-special/gnome-copied-files").out == "copy\nfile://" + (start / "note.txt").string();
    })) << output();

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    EXPECT_TRUE(eventually([&] { return offered("TARGETS").exit_code != 0; })) << "nothing holds the clipboard any more";
}

} // namespace
} // namespace vorna::ui
