// The window chrome of the real program on a private X server, used as a user
// would with the pointer and the keyboard: tabs, the typed address, the
// history buttons, a command-bar menu, the search field and the status bar.
#include <gtest/gtest.h>

#include "core/view_state/view_state.h"
#include "kelv/layout/element_tree.h"
#include "test_support/xvfb.h"
#include "testing/explorer_on_x11.h"
#include "uikit/palette.h"

namespace vorna::ui {
namespace {

using namespace vorna::ui::e2e;

class ChromeOnX11 : public ExplorerOnX11 {
protected:
    std::string window_id;

    std::optional<DumpNode> find_id(const std::string& id) {
        return find_node([&](const DumpNode& n) { return n.element_id == id; });
    }
    std::optional<DumpNode> find_row(const std::string& name) {
        return find_node([&](const DumpNode& n) { return n.role == "row" && n.label == name; });
    }
    bool point_at(const DumpNode& node) {
        return xdotool({"mousemove", "--window", window_id, std::to_string(static_cast<int>(node.x + node.width / 2)),
                        std::to_string(static_cast<int>(node.y + node.height / 2))});
    }
    bool click(const std::optional<DumpNode>& node) { return node && point_at(*node) && xdotool({"click", "1"}); }
    bool key(const std::string& name) { return xdotool({"key", name}); }

    bool row_shown(const std::string& name) {
        return std::ranges::any_of(latest_nodes(), [&](const DumpNode& n) { return n.role == "row" && n.label == name; });
    }

    std::optional<core::Pane> saved_pane() {
        auto panes = saved_panes();
        if (!panes) return std::nullopt;
        return panes->front();
    }
    std::string saved_folder() {
        auto pane = saved_pane();
        return pane ? current_folder(*pane) : std::string();
    }
    // The view mode view-state.json keeps for the start folder (saved with
    // backslashes for separators).
    std::string saved_mode() {
        auto value = core::json::parse_json_value(read_text(temp / "data" / "explorer" / "view-state.json"));
        if (!value || value->find("folders") == nullptr) return {};
        for (const core::json::JsonMember& folder : value->find("folders")->as_object()) {
            const auto* mode = folder.value.find("mode");
            if (folder.key.ends_with("start") && mode != nullptr) return mode->as_string();
        }
        return {};
    }
    std::string workspace_text() { return read_text(temp / "data" / "explorer" / "workspace.json"); }
};

std::uint32_t rgb_of(const uikit::Rgba& c) {
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

TEST_F(ChromeOnX11, TabsTheTypedAddressHistoryAMenuByKeysTheSearchFieldAndTheViewButtonsWork) {
    std::ofstream(start / "alpha.txt") << "a";
    std::ofstream(start / "beta.txt") << "bb";
    const std::filesystem::path documents = temp / "home" / "Documents";
    const std::filesystem::path typed = documents / "typed here";
    std::filesystem::create_directories(typed);

    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    window_id = std::to_string(*window);
    ASSERT_TRUE(find_row("alpha.txt")) << output();
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    // A new tab; then a typed path, with the home folder's tilde and spaces around it.
    ASSERT_TRUE(click(find_id("tab:new")));
    ASSERT_TRUE(eventually([&] {
        auto pane = saved_pane();
        return pane && pane->tabs.size() == 2 && pane->active == 1;
    })) << workspace_text();
    // The current folder's crumb turns the address bar into a text field.
    ASSERT_TRUE(click(find_node([](const DumpNode& n) { return n.label.starts_with("Edit folder path: "); })));
    ASSERT_TRUE(find_id("address:input"));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", " ~/Documents/typed here "}));
    ASSERT_TRUE(key("Return"));
    EXPECT_TRUE(eventually([&] { return saved_folder() == typed.string(); })) << workspace_text();
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: typed here"; }));

    // Up, Back and Forward move through the tab's history.
    ASSERT_TRUE(click(find_id("nav:up")));
    EXPECT_TRUE(eventually([&] { return saved_folder() == documents.string(); })) << workspace_text();
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: Documents"; }));
    ASSERT_TRUE(click(find_id("nav:back")));
    EXPECT_TRUE(eventually([&] { return saved_folder() == typed.string(); })) << workspace_text();
    ASSERT_TRUE(find_node([](const DumpNode& n) { return n.label == "Edit folder path: typed here"; }));
    ASSERT_TRUE(click(find_id("nav:forward")));
    EXPECT_TRUE(eventually([&] { return saved_folder() == documents.string(); })) << workspace_text();

    // The first tab again, then the second one closed from its hover button.
    // Both are clicked where two dumps agree: the strip lays its tabs out
    // again when the second one's title changes.
    ASSERT_TRUE(click(settled_node([](const DumpNode& n) { return n.role == "tab" && n.label == "start"; })));
    EXPECT_TRUE(eventually([&] {
        auto pane = saved_pane();
        return pane && pane->active == 0;
    })) << workspace_text();
    const auto second = find_node([](const DumpNode& n) { return n.role == "tab" && n.label == "Documents"; });
    ASSERT_TRUE(second && point_at(*second));
    const std::string tab_id = second->element_id.substr(0, second->element_id.rfind(':'));
    ASSERT_TRUE(click(settled_node([&](const DumpNode& n) { return n.element_id == tab_id + ":close"; })));
    EXPECT_TRUE(eventually([&] {
        auto pane = saved_pane();
        return pane && pane->tabs.size() == 1;
    })) << workspace_text();
    EXPECT_EQ(saved_folder(), start.string());

    // The search field searches the folder; its clear button brings the listing back.
    ASSERT_TRUE(click(find_id("search:input")));
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "alp"}));
    ASSERT_TRUE(find_id("search:clear"));
    EXPECT_TRUE(eventually([&] {
        const std::vector<DumpNode> nodes = latest_nodes();
        const auto hit = [&](const std::string& name) {
            return std::ranges::any_of(nodes, [&](const DumpNode& n) { return n.role == "listitem" && n.label == name; });
        };
        return hit("alpha.txt") && !hit("beta.txt");
    }));
    ASSERT_TRUE(click(find_id("search:clear")));
    EXPECT_TRUE(eventually([&] { return row_shown("alpha.txt") && row_shown("beta.txt"); }));

    // The View menu by keyboard: from the checked List entry one step down is Simple List.
    ASSERT_TRUE(click(find_id("cmd:view")));
    ASSERT_TRUE(find_id("dropdown:view:list"));
    ASSERT_TRUE(key("Down"));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(find_id("simple")) << "the simple list replaces the table";
    EXPECT_TRUE(eventually([&] { return saved_mode() == "list"; }));

    // The status bar's buttons switch the mode too.
    ASSERT_TRUE(click(find_id("status:view:icons")));
    ASSERT_TRUE(find_id("grid"));
    EXPECT_TRUE(eventually([&] { return saved_mode() == "icons"; }));
    // Its slider tells assistive programs the span of the tile sizes.
    const std::optional<DumpNode> slider = find_id("status:tile-size");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->range, (kelv::AccessibleRange{90, 260, 10}));

    std::this_thread::sleep_for(300ms);
    auto image = vorna::testing::grab_window(server->display(), *window);
    ASSERT_TRUE(image) << image.error();
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        (void)vorna::testing::write_png(std::filesystem::path(shots) / "chrome-controls.png", *image);
    }
    // The strip in the palette's tab colours: the chrome behind it, the raised
    // active tab in the surface colour.
    const uikit::Palette palette = uikit::Palette::for_mode(false);
    const auto strip = find_id("tabs");
    const auto active = find_node([](const DumpNode& n) { return n.role == "tab" && n.label == "start"; });
    ASSERT_TRUE(strip && active);
    EXPECT_EQ(image->rgb(static_cast<int>(strip->x + strip->width - 10), static_cast<int>(strip->y + 10)),
              rgb_of(palette.chrome));
    EXPECT_EQ(image->rgb(static_cast<int>(active->x + active->width / 2), static_cast<int>(active->y + 3)),
              rgb_of(palette.surface));

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// No Linux desktop shows an application menu: the window's menu button opens
// it, and its entries do what the application menu's do.
TEST_F(ChromeOnX11, TheMenuButtonOpensTheApplicationMenuWhoseAboutAndQuitWork) {
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    window_id = std::to_string(*window);
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window_id}));

    ASSERT_TRUE(click(find_id("app-menu"))) << output();
    const auto about = find_id("dropdown:app:about");
    ASSERT_TRUE(about) << output();
    EXPECT_EQ(about->label, "About Vorna");
    std::vector<std::string> entries;
    for (const DumpNode& node : latest_nodes()) {
        if (node.element_id.starts_with("dropdown:app:")) entries.push_back(node.label);
    }
    // Settings opens the separate panel program's settings, which is not installed here.
    EXPECT_EQ(entries, (std::vector<std::string>{"About Vorna", "Check for Updates\u2026", "Quit Vorna Completely"}));
    if (const char* shots = std::getenv("VORNA_TEST_SCREENSHOTS")) {
        std::this_thread::sleep_for(300ms);
        if (auto image = vorna::testing::grab_window(server->display(), *window)) {
            (void)vorna::testing::write_png(std::filesystem::path(shots) / "app-menu.png", *image);
        }
    }

    ASSERT_TRUE(click(about));
    EXPECT_TRUE(find_id("about-close")) << "the About window opens";
    EXPECT_TRUE(eventually([&] {
        return std::ranges::none_of(latest_nodes(),
                                    [](const DumpNode& n) { return n.element_id == "dropdown:app:about"; });
    })) << "the menu closes";

    ASSERT_TRUE(click(find_id("app-menu")));
    ASSERT_TRUE(click(find_id("dropdown:app:quit")));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

// The command bar keeps its labels while they fit: a narrow window shows its
// buttons as icons, a wide one names them again. A column header clicked
// twice sorts by it and then turns the order around.
TEST_F(ChromeOnX11, TheCommandBarDropsItsLabelsWhenNarrowAndAHeaderClickedTwiceReversesTheOrder) {
    std::ofstream(start / "a-small.txt") << "1";
    std::ofstream(start / "b-large.txt") << "333";
    std::ofstream(start / "c-middle.txt") << "22";
    RunningChild program = launch({start.string()});
    const std::optional<std::uint32_t> window = window_of(program.pid());
    ASSERT_TRUE(window) << output();
    window_id = std::to_string(*window);
    ASSERT_TRUE(find_row("a-small.txt")) << output();

    const auto sort_button_width = [&](const std::string& size) {
        if (!xdotool({"windowsize", "--sync", window_id, size, "800"})) return -1.0;
        const auto wide = find_node([&](const DumpNode& n) {
            return n.element_id == "cmd:sort" && (size == "700" ? n.width <= 30.5 : n.width > 30.5);
        });
        return wide ? wide->width : -1.0;
    };
    EXPECT_GT(sort_button_width("1280"), 60) << "\"Sort: Name\" shown" << output();
    EXPECT_LE(sort_button_width("700"), 30.5) << "icons only" << output();
    EXPECT_GT(sort_button_width("1280"), 60) << "the labels return" << output();

    const auto row_order = [&] {
        std::vector<std::pair<double, std::string>> rows;
        for (const DumpNode& n : latest_nodes()) {
            if (n.role == "row" && n.label.ends_with("-small.txt") + n.label.ends_with("-middle.txt") +
                                           n.label.ends_with("-large.txt")) {
                rows.emplace_back(n.y, n.label);
            }
        }
        std::ranges::sort(rows);
        std::vector<std::string> names;
        for (auto& [y, name] : rows) names.push_back(name);
        return names;
    };
    const std::string size_header = kelv::ElementId("column", static_cast<std::uint64_t>(core::ListColumn::size)).text();
    ASSERT_TRUE(click(find_id(size_header))) << output();
    EXPECT_TRUE(eventually([&] {
        return row_order() == std::vector<std::string>{"a-small.txt", "c-middle.txt", "b-large.txt"};
    }));
    ASSERT_TRUE(click(find_id(size_header))) << output();
    EXPECT_TRUE(eventually([&] {
        return row_order() == std::vector<std::string>{"b-large.txt", "c-middle.txt", "a-small.txt"};
    })) << ::testing::PrintToString(row_order());

    ASSERT_TRUE(vorna::testing::send_delete_window(server->display(), *window));
    EXPECT_EQ(program.wait(vorna::testing::event_patience).exit_code, 0) << output();
}

} // namespace
} // namespace vorna::ui
