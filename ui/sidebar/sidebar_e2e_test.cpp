// The sidebar of the real program on a private X server, driven with xdotool.
#include <gtest/gtest.h>

#include "testing/explorer_on_x11.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

TEST_F(ExplorerOnX11, TheSidebarOpensPlacesKeepsItsSettingsAndExpandsFolders) {
    const std::filesystem::path data = temp / "data" / "explorer";
    std::filesystem::create_directories(data);
    std::ofstream(data / "favorites.json") << "{\"folders\": [\"" << start.string() << "\"]}";
    RunningChild program = launch({(temp / "home").string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    const std::string window_id = std::to_string(*window);

    std::vector<DumpNode> nodes;
    const auto wait_for = [&](const std::string& id) -> std::optional<DumpNode> {
        std::optional<DumpNode> found;
        eventually([&] {
            nodes = latest_nodes();
            for (const DumpNode& node : nodes) {
                if (node.element_id == id) found = node;
            }
            return found.has_value();
        });
        return found;
    };
    const auto move_to = [&](double x, double y) {
        return xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(x)), std::to_string(static_cast<int>(y))});
    };
    const auto click = [&](const std::string& id) {
        const std::optional<DumpNode> node = wait_for(id);
        return node && move_to(node->x + node->width / 2, node->y + node->height / 2) && xdotool({"click", "1"});
    };
    const auto settings = [&] { return read_text(data / "sidebar.json"); };
    const auto saved_location = [&]() -> std::optional<core::Location> {
        auto panes = saved_panes();
        if (!panes) return std::nullopt;
        return panes->front().tabs.at(panes->front().active).current();
    };

    ASSERT_TRUE(click("row:trash"));
    EXPECT_TRUE(eventually([&] { return saved_location() == core::Location{core::Location::Trash{}}; }))
        << read_text(data / "workspace.json");

    ASSERT_TRUE(click("section:tags"));
    EXPECT_TRUE(eventually([&] { return settings().find("\"collapsed\": \"tags\"") != std::string::npos; })) << settings();

    const std::optional<DumpNode> handle = wait_for("sidebar-resize");
    ASSERT_TRUE(handle);
    const double y = handle->y + 200;
    ASSERT_TRUE(move_to(handle->x + handle->width / 2, y) && xdotool({"mousedown", "1"}));
    for (int x : {240, 250, 260}) ASSERT_TRUE(move_to(x, y));
    // The sidebar follows the pointer while the button is held; the width is saved only at the release.
    EXPECT_TRUE(eventually([&] {
        const std::optional<DumpNode> sidebar = wait_for("sidebar");
        return sidebar && sidebar->width >= 255 && sidebar->width <= 265;
    }));
    EXPECT_EQ(settings().find("260"), std::string::npos) << "nothing is written before the release";
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(eventually([&] { return settings().find("\"width\": 260.0") != std::string::npos; })) << settings();

    const std::string key = "fav:" + start.string();
    ASSERT_TRUE(click("chevron:" + key));
    const std::string inner = (start / "inner").string();
    ASSERT_TRUE(click("branch:" + key + ">" + inner));
    EXPECT_TRUE(eventually([&] { return saved_location() == core::Location{core::Location::Folder{inner}}; }))
        << read_text(data / "workspace.json");

    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        std::this_thread::sleep_for(300ms);
        if (auto image = vorna::testing::grab_window(server->display(), *window)) {
            (void)vorna::testing::write_png(std::filesystem::path(shots) / "explorer-sidebar.png", *image);
        }
    }
    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
