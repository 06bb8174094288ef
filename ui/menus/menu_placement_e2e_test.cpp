// Where the real program on Xvfb puts a context menu opened near the screen's
// bottom edge: the window moved by xdotool so that its lower edge is the
// screen's, a right click on the lowest row the listing shows, and the
// menu's items read from the dump against the screen's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "testing/explorer_on_x11.h"

namespace vorna::ui::e2e {
namespace {

class MenuPlacementOnX11 : public ExplorerOnX11 {
protected:
    // The words xdotool prints for these arguments.
    std::vector<std::string> xdotool_words(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xdotool");
        const auto ran = vorna::testing::run_child(arguments, {.extra_environment = {"DISPLAY=" + server->display()}});
        std::vector<std::string> words;
        std::istringstream in(ran.out);
        for (std::string word; in >> word;) words.push_back(word);
        return words;
    }
    // X, Y, WIDTH and HEIGHT of the window on the screen.
    std::map<std::string, int> geometry(const std::string& window) {
        std::map<std::string, int> values;
        for (const std::string& word : xdotool_words({"getwindowgeometry", "--shell", window})) {
            const std::size_t equals = word.find('=');
            if (equals != std::string::npos && word.substr(0, equals) != "WINDOW")
                values[word.substr(0, equals)] = std::stoi(word.substr(equals + 1));
        }
        return values;
    }
};

TEST_F(MenuPlacementOnX11, AContextMenuOpenedAtTheScreensBottomEdgeStaysOnTheScreen) {
    for (int i = 10; i < 60; ++i) std::ofstream(start / ("file " + std::to_string(i) + ".txt")) << "x";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> found = window_of(program.pid());
    ASSERT_TRUE(found) << output();
    const std::string window = std::to_string(*found);
    ASSERT_TRUE(find_node(row_named("file 10.txt"))) << output();

    const std::vector<std::string> screen = xdotool_words({"getdisplaygeometry"});
    ASSERT_EQ(screen.size(), 2u);
    const int screen_width = std::stoi(screen[0]);
    const int screen_height = std::stoi(screen[1]);
    const int window_height = geometry(window)["HEIGHT"];
    ASSERT_GT(window_height, 0);
    ASSERT_LE(window_height, screen_height);
    const int top = screen_height - window_height;
    ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "0", std::to_string(top)}));
    ASSERT_TRUE(eventually([&] { return geometry(window)["Y"] == top; })) << geometry(window)["Y"];

    // The lowest row drawn whole, above the status bar.
    std::optional<DumpNode> lowest;
    for (const DumpNode& n : latest_nodes()) {
        if (n.role == "row" && n.label.starts_with("file ") && n.y + n.height < window_height - 40 &&
            (!lowest || n.y > lowest->y))
            lowest = n;
    }
    ASSERT_TRUE(lowest) << output();
    ASSERT_GT(lowest->y, window_height / 2.0) << "a row in the window's lower half";
    ASSERT_TRUE(press_at(window, *lowest, "1"));
    ASSERT_TRUE(press_at(window, *lowest, "3"));
    ASSERT_TRUE(settled_node([](const DumpNode& n) { return n.role == "menuitem" && n.label == "Open"; })) << output();
    screenshot(*found, "menu-at-screen-bottom.png");

    double menu_top = 1e9, menu_bottom = -1e9, menu_left = 1e9, menu_right = -1e9;
    for (const DumpNode& n : latest_nodes()) {
        if (n.role != "menuitem") continue;
        menu_top = std::min(menu_top, n.y);
        menu_bottom = std::max(menu_bottom, n.y + n.height);
        menu_left = std::min(menu_left, n.x);
        menu_right = std::max(menu_right, n.x + n.width);
    }
    const std::map<std::string, int> at = geometry(window);
    EXPECT_GE(at.at("Y") + menu_top, 0);
    EXPECT_LE(at.at("Y") + menu_bottom, screen_height) << "the menu's last item is on the screen";
    EXPECT_GE(at.at("X") + menu_left, 0);
    EXPECT_LE(at.at("X") + menu_right, screen_width);
    EXPECT_LT(menu_top, lowest->y) << "the menu opens upwards from a row at the bottom";
}

} // namespace
} // namespace vorna::ui::e2e
