// A scenario and a user at the keyboard and pointer doing the same things to
// the real program on Xvfb: navigate, copy and paste, split the window, pick
// a view and make a folder from the context menu. Both leave the same
// workspace.json, so a scenario stands for what a user would get.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support/xvfb.h"
#include "testing/scripted_explorer.h"

namespace vorna::ui::e2e {
namespace {

namespace fs = std::filesystem;

class WorkspaceParity : public ScriptedExplorer {
protected:
    fs::path root = temp / "root";

    // The same folders for each run, at the same place, so that the saved paths agree.
    void lay_out_root() {
        fs::remove_all(root);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        std::ofstream(root / "a" / "x.txt") << "copied";
    }
    std::string saved_workspace() const { return read_text(temp / "data" / "explorer" / "workspace.json"); }
    // A new run starts with no data and no dumps of the last one's windows.
    void forget_last_run() {
        fs::remove_all(temp / "data");
        for (const auto& entry : fs::directory_iterator(temp / "dumps")) fs::remove(entry.path());
    }

    bool shown(const std::function<bool(const DumpNode&)>& match) {
        return eventually([&] { return std::ranges::any_of(latest_nodes(), match); });
    }
    static auto row_is(const std::string& name) {
        return [name](const DumpNode& n) { return n.role == "row" && n.label == name; };
    }
    // A point of the focused pane's listing below its one item, from the
    // first dump that shows the listing `listing_id` and a node `ready`
    // accepts. The pane ends where the Info panel begins while the panel is
    // shown; a details table wider than its pane runs on under the panel, so
    // the listing's own width says nothing of where the pane ends.
    std::optional<std::pair<std::string, std::string>> empty_part(const std::string& listing_id,
                                                                  const std::function<bool(const DumpNode&)>& ready) {
        std::optional<std::pair<std::string, std::string>> point;
        eventually([&] {
            const std::vector<DumpNode> nodes = latest_nodes();
            const auto listing = std::ranges::find_if(nodes, id_is(listing_id));
            if (listing == nodes.end() || std::ranges::none_of(nodes, ready)) return false;
            double right = listing->x + listing->width;
            if (const auto panel = std::ranges::find_if(nodes, id_is("inspector")); panel != nodes.end())
                right = std::min(right, panel->x);
            point = {std::to_string(static_cast<int>((listing->x + right) / 2)),
                     std::to_string(static_cast<int>(listing->y + listing->height - 40))};
            return true;
        });
        return point;
    }
    bool click_at(const std::string& window, const std::pair<std::string, std::string>& point, const std::string& button) {
        return xdotool({"mousemove", "--window", window, point.first, point.second}) && xdotool({"click", button});
    }
    // Types the folder into the address field, as a user going there would.
    void go_to(const fs::path& folder) {
        ASSERT_TRUE(key("alt+d"));
        ASSERT_TRUE(shown(id_is("address:input"))) << listed();
        ASSERT_TRUE(key("ctrl+a"));
        ASSERT_TRUE(xdotool({"type", "--delay", "20", folder.string()}));
        ASSERT_TRUE(key("Return"));
        ASSERT_TRUE(shown([&](const DumpNode& n) { return n.label == "Edit folder path: " + folder.filename().string(); }))
            << listed();
    }
};

TEST_F(WorkspaceParity, TheScenarioAndTheSameStepsByHandLeaveTheSameWorkspace) {
    lay_out_root();
    const fs::path result = temp / "result.json";
    RunningChild scripted = launch(
        {root.string()}, {"VORNA_UI_SCRIPT=" + scenario_file("ui/script/scenarios/navigate_copy_paste.json").string(),
                          "VORNA_UI_RESULT=" + result.string()});
    const ScenarioResult run = finish_scenario(scripted, result);
    ASSERT_EQ(run.status, 0) << run.output << run.result_text;
    ASSERT_TRUE(run.result && run.result->find("ok")->as_bool()) << run.result_text;
    const std::string by_scenario = saved_workspace();
    ASSERT_FALSE(by_scenario.empty());

    // By hand. The scenario's reloads and its "lang en" leave nothing in the workspace, so they have no twin here.
    lay_out_root();
    forget_last_run();
    RunningChild program = launch({root.string()});
    const std::optional<std::uint32_t> id = window_of(program.pid());
    ASSERT_TRUE(id) << output();
    const std::string window = std::to_string(*id);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));

    go_to(root / "a");
    click_node(window, row_is("x.txt"));
    ASSERT_TRUE(shown([](const DumpNode& n) { return n.role == "row" && n.label == "x.txt" && n.has_state("selected"); }));
    ASSERT_TRUE(key("ctrl+c"));
    go_to(root / "b");
    ASSERT_TRUE(key("ctrl+v"));
    ASSERT_TRUE(eventually([&] { return fs::exists(root / "b" / "x.txt"); })) << output();
    ASSERT_TRUE(shown(row_is("x.txt"))) << listed();

    click_node(window, id_is("cmd:layout"));
    click_menu_item(window, "2 Side by Side");
    // The split shows the new pane beside the first, its tab in the strip and
    // its listing read; a click on its empty part focuses it.
    const auto split = empty_part("rows", [](const DumpNode& n) { return n.element_id == "tab:2:label"; });
    ASSERT_TRUE(split) << listed();
    ASSERT_TRUE(click_at(window, *split, "1"));
    click_node(window, id_is("status:view:icons"));
    const auto icons = empty_part("grid", [](const DumpNode& n) { return n.element_id == "tile:0" && n.label == "x.txt"; });
    ASSERT_TRUE(icons) << listed();
    ASSERT_TRUE(click_at(window, *icons, "3"));
    click_menu_item(window, "New Folder");
    ASSERT_TRUE(shown(id_is("dialog-confirm"))) << listed();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "made"}));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(eventually([&] { return fs::is_directory(root / "b" / "made"); })) << output();
    ASSERT_TRUE(shown(row_is("made"))) << listed();
    screenshot(*id, "by-hand-before-closing.png");

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *id));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
    EXPECT_EQ(saved_workspace(), by_scenario);
    EXPECT_EQ(read_text(root / "b" / "x.txt"), "copied");
}

} // namespace
} // namespace vorna::ui::e2e
