// The real program on a private X server: a file dropped onto a folder that
// holds its name waits in the one transfer queue of the process, and a
// second window's Transfer Queue sheet answers it.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class TransferQueueOnX11 : public ExplorerOnX11 {
  protected:
    bool click_at(const std::string& window, const DumpNode& node) {
        return xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(node.x + node.width / 2)),
                        std::to_string(static_cast<int>(node.y + node.height / 2))}) &&
               xdotool({"click", "1"});
    }
};

TEST_F(TransferQueueOnX11, AConflictOfOneWindowIsAnsweredInTheOtherWindowsQueueSheet) {
    std::ofstream(start / "inner" / "note.txt") << "already here";
    fs::create_directories(temp / "data" / "explorer");
    std::ofstream(temp / "data" / "explorer" / "shelf.json")
        << R"({"files": [")" << (start / "note.txt").string() << R"("]})";
    RunningChild program = launch({(start / "inner").string()});
    const std::optional<std::uint32_t> first = window_of(program.pid());
    ASSERT_TRUE(first) << output();
    const std::string first_id = std::to_string(*first);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first_id}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "note.txt"; })) << output();

    // The shelf moves its file into the folder shown, where the name is taken.
    ASSERT_TRUE(xdotool({"mousemove", "--window", first_id, "600", "450"}) && xdotool({"click", "3"}));
    const auto shelf_item =
        find_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "File Shelf"; });
    ASSERT_TRUE(shelf_item) << output();
    ASSERT_TRUE(click_at(first_id, *shelf_item));
    const auto shelf_row = find_node([](const DumpNode& n) { return n.element_id == "shelf-row:0"; });
    ASSERT_TRUE(shelf_row) << output();
    ASSERT_TRUE(click_at(first_id, *shelf_row));
    // Move is on once the row's check has been drawn; the sheet closes when the move is queued.
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = latest_nodes();
        const auto move = std::ranges::find(nodes, std::string("shelf-move"), &DumpNode::element_id);
        if (move == nodes.end()) return true;
        click_at(first_id, *move);
        return false;
    })) << output();

    // The move waits for an answer; a second window of the process shows it.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+n"}));
    std::optional<std::string> second;
    ASSERT_TRUE(eventually([&] { return (second = another_window(program.pid(), first_id)).has_value(); })) << output();
    const auto status = newest_window_node([](const DumpNode& n) { return n.element_id == "status:transfer"; });
    ASSERT_TRUE(status) << output();
    ASSERT_TRUE(click_at(*second, *status));
    const auto keep = newest_window_node([](const DumpNode& n) { return n.element_id.starts_with("transfer-keep-"); });
    ASSERT_TRUE(keep) << output();
    const auto row = newest_window_node([](const DumpNode& n) { return n.element_id.starts_with("transfer-row-"); });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label, "Move 'note.txt'");
    EXPECT_TRUE(newest_window_node([](const DumpNode& n) {
        return n.element_id == "transfer-status" && n.label == "Needs Review";
    })) << output();
    EXPECT_TRUE(fs::exists(start / "note.txt")) << "nothing moved before the answer";
    screenshot(static_cast<std::uint32_t>(std::stoul(*second)), "transfer-queue.png");

    ASSERT_TRUE(click_at(*second, *keep));
    EXPECT_TRUE(eventually([&] { return fs::exists(start / "inner" / "note (2).txt"); })) << output();
    EXPECT_EQ(read_text(start / "inner" / "note.txt"), "already here");
    EXPECT_FALSE(fs::exists(start / "note.txt"));
    EXPECT_TRUE(newest_window_node([](const DumpNode& n) {
        return n.element_id == "transfer-status" && n.label == "Idle";
    })) << "the sheet follows the worker";
    EXPECT_TRUE(eventually([&] {
        return std::ranges::any_of(newest_window_nodes(false),
                                   [](const DumpNode& n) { return n.role == "row" && n.label == "note (2).txt"; });
    })) << "the window that asked for the move lists the moved file";
}

} // namespace
} // namespace vorna::ui
