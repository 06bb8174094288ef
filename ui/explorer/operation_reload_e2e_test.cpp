// The real program on a private X server: what one window does to a folder
// shows at once in another window showing the same folder, without F5.
#include <gtest/gtest.h>

#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;
namespace fs = std::filesystem;

class OperationReloadOnX11 : public ExplorerOnX11 {};

TEST_F(OperationReloadOnX11, AFolderMadeInOneWindowIsListedInTheOther) {
    std::ofstream(start / "a.txt") << "a";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> first = window_of(program.pid());
    ASSERT_TRUE(first) << output();
    const std::string first_id = std::to_string(*first);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", first_id}));
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.role == "row" && n.label == "a.txt"; })) << output();

    // A second window on the same folder makes a folder there.
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+n"}));
    std::optional<std::string> second;
    ASSERT_TRUE(eventually([&] { return (second = another_window(program.pid(), first_id)).has_value(); })) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", *second}));
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) { return n.role == "row" && n.label == "a.txt"; }))
        << output();
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "ctrl+shift+n"}));
    ASSERT_TRUE(newest_window_node([](const DumpNode& n) { return n.element_id == "dialog-scrim"; })) << output();
    ASSERT_TRUE(xdotool({"type", "--delay", "40", "Reports"}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
    ASSERT_TRUE(eventually([&] { return fs::is_directory(start / "Reports"); })) << output();

    // The first window, untouched, lists it.
    const auto first_lists = [&](const std::string& name) {
        return eventually([&] {
            return std::ranges::any_of(newest_window_nodes(false),
                                       [&](const DumpNode& n) { return n.role == "row" && n.label == name; });
        });
    };
    EXPECT_TRUE(first_lists("Reports")) << output();
    EXPECT_TRUE(first_lists("a.txt"));
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), std::stoul(*second)));
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *first));
}

} // namespace
} // namespace vorna::ui
