// The title bar and the tab strip on the kelv test platform over real folders.
#include <gtest/gtest.h>

#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/chrome/chrome_requests.h"
#include "ui/chrome/place_labels.h"
#include "ui/chrome/tab_strip.h"
#include "ui/explorer/app_actions.h"
#include "ui/explorer/explorer_test_harness.h"

namespace vorna::ui {
namespace {

using vorna::testing::TempFolderTest;

TEST(TabStrip, TabWidthsStayBetweenTheirBounds) {
    const struct {
        float strip;
        std::size_t tabs;
        float width;
    } cases[] = {
        {1100, 3, 220}, // (1032 - 14) / 3 is above the maximum
        {0, 3, 220},    // before the first layout the strip counts as 1100 wide
        {300, 10, 34},  // (232 - 14) / 10 is below the minimum
        {1100, 0, 220}, // no tabs: divisor 1
        {700, 4, (700 - 42 - 26 - 14) / 4.f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(tab_width(c.strip, c.tabs), c.width) << c.strip << " " << c.tabs;
    EXPECT_FLOAT_EQ(tabs_available_width(300), 232);
    EXPECT_FLOAT_EQ(tabs_available_width(50), 0);
}

TEST(PlaceLabels, LocationsAndFoldersByTheirTitles) {
    using core::Location;
    const std::optional<std::string_view> home = "/home/u";
    const auto en = core::UiLanguage::English;
    EXPECT_EQ(folder_display_name(en, "/home/u", home), "Home");
    EXPECT_EQ(folder_display_name(en, "/home/u/", home), "Home");
    EXPECT_EQ(folder_display_name(core::UiLanguage::Korean, "/home/u", home), "홈");
    EXPECT_EQ(folder_display_name(en, "/home/u/Documents", home), "Documents");
    EXPECT_EQ(folder_display_name(en, "/srv/Documents", home), "Documents");
    EXPECT_EQ(folder_display_name(en, "/", home), "/");
    EXPECT_EQ(folder_display_name(en, "/a/b", std::nullopt), "b");
    EXPECT_EQ(location_title(en, Location{Location::Trash{}}, home), "Trash");
    EXPECT_EQ(location_title(en, Location{Location::Tag{"red"}}, home), "red");
}

class TitleBarAndTabsTest : public TempFolderTest {
protected:
    testing::ExplorerHarness h{temp.make_folder("data")};

    std::vector<std::string> tab_titles(kelv::WindowId window) {
        std::vector<std::string> titles;
        for (const auto& node : h.t.platform_window(window).accessibility_tree().nodes) {
            if (node.role == "tab") titles.push_back(node.label);
        }
        return titles;
    }
    bool has(kelv::WindowId window, std::string_view id) { return h.t.bounds_of(window, id).has_value(); }
};

TEST_F(TitleBarAndTabsTest, TheTitleBarShowsOnlyWhenTheProgramDrawsTheFrame) {
    kelv::Entity<ExplorerView> view = h.open(temp.path().string());
    const kelv::WindowId window = h.last_window;
    EXPECT_FALSE(has(window, "csd-titlebar")) << "the window system draws the frame";
    EXPECT_TRUE(has(window, "tabs"));

    auto& platform_window = h.t.platform_window(window);
    auto redraw = [&] {
        h.t.window(window).refresh();
        h.t.run_until_parked();
    };
    platform_window.set_decorations({.kind = kelv::WindowDecorations::Kind::client}, {.maximize = false, .minimize = false});
    redraw();
    EXPECT_TRUE(has(window, "csd-close"));
    EXPECT_FALSE(has(window, "csd-min"));
    EXPECT_FALSE(has(window, "csd-max"));

    platform_window.set_decorations({.kind = kelv::WindowDecorations::Kind::client}, {});
    redraw();
    h.t.click_id(window, "csd-min");
    h.t.click_id(window, "csd-max");
    EXPECT_EQ(platform_window.minimizes(), 1);
    EXPECT_EQ(platform_window.zooms(), 1);
    EXPECT_EQ(platform_window.window_moves(), 0) << "a press on a button never moves the window";

    const kelv::Bounds bar = *h.t.bounds_of(window, "csd-titlebar");
    const kelv::Point on_title{bar.left() + 20, bar.top() + 10};
    h.t.mouse_down(window, on_title);
    h.t.mouse_up(window, on_title);
    EXPECT_EQ(platform_window.window_moves(), 1);
    h.t.mouse_down(window, on_title, kelv::MouseButton::left, 2);
    EXPECT_EQ(platform_window.zooms(), 2);

    h.t.click_id(window, "csd-close");
    EXPECT_EQ(h.t.app().window(window), nullptr);
    (void)view;
}

// The application menu from the window: its button ends the navigation bar
// while the window system draws the frame, and the title bar otherwise; its
// entries are the application menu's that a Linux window can carry out, and
// each sends the application menu's own action.
TEST_F(TitleBarAndTabsTest, TheMenuButtonOpensTheApplicationMenuAndItsEntriesSendTheAppActions) {
    kelv::Entity<ExplorerView> view = h.open(temp.path().string());
    const kelv::WindowId window = h.last_window;
    int abouts = 0;
    int quits = 0;
    h.t.app().on_action<actions::About>([&](const actions::About&, kelv::App&) { ++abouts; });
    h.t.app().on_action<actions::Quit>([&](const actions::Quit&, kelv::App&) { ++quits; });
    auto inside = [&](std::string_view id, std::string_view outer) {
        const std::optional<kelv::Bounds> a = h.t.bounds_of(window, id);
        const std::optional<kelv::Bounds> b = h.t.bounds_of(window, outer);
        return a && b && a->left() >= b->left() && a->right() <= b->right() && a->top() >= b->top() &&
               a->bottom() <= b->bottom();
    };
    auto menu_ids = [&] {
        std::vector<std::string> ids;
        for (const auto& node : h.t.platform_window(window).accessibility_tree().nodes) {
            if (node.element_id.starts_with("dropdown:")) ids.push_back(node.element_id);
        }
        return ids;
    };
    EXPECT_TRUE(inside("app-menu", "navigation"));

    h.t.click_id(window, "app-menu");
    EXPECT_EQ(open_command_menu(h.read(view), h.t.app()), CommandMenu::app);
    // No Settings: the panel program it opens is not installed beside the tests.
    EXPECT_EQ(menu_ids(),
              (std::vector<std::string>{"dropdown:app:about", "dropdown:app:checkUpdates", "dropdown:app:quit"}));
    h.t.click_id(window, "dropdown:app:about");
    h.t.run_until_parked();
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(open_command_menu(h.read(view), h.t.app()), CommandMenu::none);

    // By keys: the menu opens on its first entry; End and Enter choose Quit.
    h.t.click_id(window, "app-menu");
    h.t.key(window, "end");
    h.t.key(window, "enter");
    h.t.run_until_parked();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(abouts, 1);

    h.t.platform_window(window).set_decorations({.kind = kelv::WindowDecorations::Kind::client}, {});
    h.t.window(window).refresh();
    h.t.run_until_parked();
    EXPECT_TRUE(inside("app-menu", "csd-titlebar"));
    EXPECT_FALSE(inside("app-menu", "navigation"));
    h.t.click_id(window, "app-menu");
    EXPECT_EQ(open_command_menu(h.read(view), h.t.app()), CommandMenu::app);
}

TEST_F(TitleBarAndTabsTest, TabsOpenSelectAndClose) {
    const std::string folder = temp.make_folder("projects").string();
    kelv::Entity<ExplorerView> view = h.open(folder);
    const kelv::WindowId window = h.last_window;
    EXPECT_EQ(tab_titles(window), (std::vector<std::string>{"projects"}));

    // A single tab has no close button, even under the pointer.
    const std::uint64_t first = h.read(view).screen.workspace.panes[0].tabs[0].id;
    h.t.mouse_move(window, h.t.bounds_of(window, "tab:" + std::to_string(first))->center());
    EXPECT_FALSE(has(window, "tab:" + std::to_string(first) + ":close"));

    h.t.click_id(window, "tab:new");
    ASSERT_EQ(h.read(view).screen.workspace.panes[0].tabs.size(), 2u);
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].active, 1u);

    h.t.click_id(window, "tab:" + std::to_string(first) + ":label");
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].active, 0u);

    h.t.mouse_move(window, h.t.bounds_of(window, "tab:" + std::to_string(first))->center());
    ASSERT_TRUE(has(window, "tab:" + std::to_string(first) + ":close"));
    h.t.click_id(window, "tab:" + std::to_string(first) + ":close");
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].tabs.size(), 1u);
}

TEST_F(TitleBarAndTabsTest, ACloseButtonClosesItsTabInTheFocusedPaneAndTheOthersKeepTheirIds) {
    const std::string folder = temp.make_folder("projects").string();
    kelv::Entity<ExplorerView> view = h.open(folder);
    const kelv::WindowId window = h.last_window;
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{1}});
    h.t.click_id(window, "tab:new");
    h.t.click_id(window, "tab:new");
    const auto tabs_of = [&](std::size_t pane) {
        std::vector<std::uint64_t> ids;
        for (const auto& tab : h.read(view).screen.workspace.panes[pane].tabs) ids.push_back(tab.id);
        return ids;
    };
    const std::vector<std::uint64_t> before = tabs_of(1);
    ASSERT_EQ(before.size(), 3u);
    const std::vector<std::uint64_t> first_pane = tabs_of(0);

    const std::string third = "tab:" + std::to_string(before[2]);
    h.t.mouse_move(window, {400, 400});
    h.t.mouse_move(window, h.t.bounds_of(window, third)->center());
    h.t.run_until_parked();
    const auto label_of = [&](std::string_view id) {
        for (const auto& node : h.t.platform_window(window).accessibility_tree().nodes) {
            if (node.element_id == id) return node.label;
        }
        return std::string("<none>");
    };
    EXPECT_EQ(label_of(third + ":close"), "Close tab: projects");
    h.t.click_id(window, third + ":close");
    h.t.run_until_parked();
    EXPECT_EQ(tabs_of(1), (std::vector<std::uint64_t>{before[0], before[1]}));
    EXPECT_EQ(tabs_of(0), first_pane) << "the other pane keeps its tabs";
    h.t.mouse_move(window, {400, 400});
    h.t.mouse_move(window, h.t.bounds_of(window, "tab:" + std::to_string(before[1]))->center());
    h.t.run_until_parked();
    EXPECT_TRUE(has(window, "tab:" + std::to_string(before[1]) + ":close")) << "its button keeps its id";
}

} // namespace
} // namespace vorna::ui
