// The real program on a private X server, driven with xdotool: a right press
// on a row opens the items menu and one on empty space the folder's menu; a
// double press on the Size column's divider fits the column to its texts; a
// copy whose window closed before it failed is reported in the window left.
#include <gtest/gtest.h>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"
#include "testing/locked_folder.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

using vorna::testing::lock_folder;

class ViewCallbacksOnX11 : public ExplorerOnX11 {
protected:
    std::string open_window() {
        program.emplace(launch({start.string()}));
        const std::optional<std::uint32_t> window = window_of(program->pid());
        EXPECT_TRUE(window) << output();
        const std::string id = window ? std::to_string(*window) : std::string("0");
        EXPECT_TRUE(xdotool({"windowfocus", "--sync", id}));
        EXPECT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "note.txt"; })) << output();
        return id;
    }
    bool menu_has(const std::string& label) {
        const std::vector<DumpNode> nodes = latest_nodes();
        return std::ranges::any_of(nodes, [&](const DumpNode& n) { return n.role == "menuitem" && n.label == label; });
    }
    bool no_menu() {
        return eventually([&] {
            return std::ranges::none_of(latest_nodes(), [](const DumpNode& n) { return n.role == "menuitem"; });
        });
    }
    std::optional<RunningChild> program;
};

TEST_F(ViewCallbacksOnX11, ARightPressOnARowOpensItsMenuAndOnEmptySpaceTheFoldersMenu) {
    const std::string window = open_window();
    const auto note = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "note.txt"; });
    ASSERT_TRUE(note);
    ASSERT_TRUE(press_at(window, *note, "3"));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "Make Alias"; })) << output();
    EXPECT_FALSE(menu_has("New Folder")) << "the folder's menu did not open over the row's";
    screenshot(static_cast<std::uint32_t>(std::stoul(window)), "row-menu.png");
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(no_menu());

    // Well below the last row, in the pane's empty part.
    ASSERT_TRUE(xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(note->x + 40)),
                         std::to_string(static_cast<int>(note->y + 200))}) &&
                xdotool({"click", "3"}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "New Folder"; })) << output();
    EXPECT_FALSE(menu_has("Make Alias"));
    screenshot(static_cast<std::uint32_t>(std::stoul(window)), "background-menu.png");
    ASSERT_TRUE(xdotool({"key", "Escape"}));
}

TEST_F(ViewCallbacksOnX11, ADoublePressOnTheSizeDividerFitsTheColumnToItsTexts) {
    const std::string window = open_window();
    // The Info panel hides, so that the whole table is in view.
    click_node(window, [](const DumpNode& n) { return n.element_id == "cmd:info"; });
    // The header is where two dumps in a row agree, once the panel has gone.
    std::optional<DumpNode> size_column;
    ASSERT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = latest_nodes();
        const auto now = std::ranges::find(nodes, std::string("column:3"), &DumpNode::element_id);
        const bool settled = now != nodes.end() && size_column && now->x == size_column->x &&
                             std::ranges::none_of(nodes, [](const DumpNode& n) { return n.element_id == "inspector"; });
        size_column = now != nodes.end() ? std::optional(*now) : std::nullopt;
        return settled;
    })) << output();
    EXPECT_EQ(size_column->width, 90) << "the default width first";
    // The divider is the header cell's right edge.
    ASSERT_TRUE(xdotool({"mousemove", "--window", window,
                         std::to_string(static_cast<int>(size_column->x + size_column->width - 3)),
                         std::to_string(static_cast<int>(size_column->y + size_column->height / 2))}));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));

    // "Size" and "5 bytes" are narrow: the column shrinks to what they need,
    // no less than its 72 px minimum, and the width is stored.
    std::optional<DumpNode> fitted;
    ASSERT_TRUE(eventually([&] {
        fitted = find_node([](const DumpNode& n) { return n.element_id == "column:3"; });
        return fitted && fitted->width != 90;
    })) << output();
    EXPECT_GE(fitted->width, 72);
    EXPECT_LT(fitted->width, 90);
    const fs::path saved = temp / "data" / "explorer" / "view-state.json";
    EXPECT_TRUE(eventually([&] {
        return read_text(saved).find("\"size\": " + std::to_string(static_cast<int>(fitted->width))) != std::string::npos;
    })) << read_text(saved);
    EXPECT_NE(read_text(saved).find("\"sortKey\": \"name\""), std::string::npos) << "the presses did not sort";
    screenshot(static_cast<std::uint32_t>(std::stoul(window)), "size-fitted.png");
}

TEST_F(ViewCallbacksOnX11, ACopyThatFailsAfterItsWindowClosedIsReportedInTheOtherWindow) {
    {
        std::ofstream large(start / "large.bin", std::ios::binary);
        const std::string block(1 << 20, 'v');
        for (int i = 0; i < 64; ++i) large << block;
    }
    const fs::path locked = start / "locked";
    fs::create_directories(locked);
    if (!lock_folder(locked, true)) GTEST_SKIP() << "no folder can be made read-only here";
    struct Unlock {
        fs::path folder;
        ~Unlock() { lock_folder(folder, false); }
    } unlock{locked};

    const std::string first = open_window();
    const auto click_id = [&](const std::string& window, const std::string& id) {
        const auto node = newest_window_node([&](const DumpNode& n) { return n.element_id == id; });
        ASSERT_TRUE(node) << id << "\n" << output();
        ASSERT_TRUE(press_at(window, *node, "1"));
    };
    // The queue waits, so that the copy cannot fail before its window closes.
    click_id(first, "status:transfer");
    click_id(first, "transfer-pause");
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) { return n.element_id == "transfer-pause" && n.label == "Resume"; }))
        << output();
    click_id(first, "dialog-confirm");
    // A click while the sheet's scrim is still drawn would land on the scrim.
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(newest_window_nodes(), [](const DumpNode& n) { return n.element_id == "dialog-confirm"; });
    })) << output();

    click_node(first, [](const DumpNode& n) { return n.role == "row" && n.label == "large.bin"; });
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "large.bin" && n.has_state("selected"); }));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+c"}));
    const auto locked_row = find_node([](const DumpNode& n) { return n.role == "row" && n.label == "locked"; });
    ASSERT_TRUE(locked_row);
    ASSERT_TRUE(xdotool({"mousemove", "--window", first, std::to_string(static_cast<int>(locked_row->x + 40)),
                         std::to_string(static_cast<int>(locked_row->y + locked_row->height / 2))}) &&
                xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(eventually([&] {
        return std::ranges::none_of(newest_window_nodes(), [](const DumpNode& n) { return n.role == "row"; });
    })) << "the empty locked folder is shown";
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+v"}));
    click_id(first, "status:transfer");
    const auto row = newest_window_node([](const DumpNode& n) { return n.element_id.starts_with("transfer-row-"); });
    ASSERT_TRUE(row) << output();
    EXPECT_EQ(row->label, "Copy 'large.bin'");
    click_id(first, "dialog-confirm");

    // A second window; then the first closes with its last tab.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+n"}));
    std::optional<std::string> second;
    ASSERT_TRUE(eventually([&] { return (second = another_window(program->pid(), first)).has_value(); })) << output();
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) { return n.element_id == "status:transfer"; })) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+w"}));
    ASSERT_TRUE(eventually([&] { return !another_window(program->pid(), *second).has_value(); })) << output();

    // The queue goes on from the window left; the copy fails there.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", *second}));
    click_id(*second, "status:transfer");
    click_id(*second, "transfer-pause");
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) {
        return n.element_id == "transfer-status" && n.label == "Idle";
    })) << output();
    click_id(*second, "dialog-confirm");
    const auto detail = newest_window_node(
        [](const DumpNode& n) { return n.element_id == "message-detail" && n.label.find("large.bin") != std::string::npos; });
    ASSERT_TRUE(detail) << output();
    EXPECT_TRUE(newest_window_node([](const DumpNode& n) { return n.label == "Could not copy the items"; })) << output();
    // The folder refused the copy: the recovery record is not to blame.
    EXPECT_NE(detail->label.find("The destination folder cannot be written to"), std::string::npos) << detail->label;
    EXPECT_EQ(detail->label.find("recovery record"), std::string::npos) << detail->label;
    EXPECT_FALSE(fs::exists(locked / "large.bin"));
    screenshot(static_cast<std::uint32_t>(std::stoul(*second)), "copy-failed-elsewhere.png");
}

} // namespace
} // namespace vorna::ui
