// What the chrome's and the listing header's controls do when clicked or
// keyed, through the real dispatch path of the kelv test platform.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/chrome/chrome_view.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/menus/open_menus.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class WindowActionsTest : public ::testing::Test {
  protected:
    TempFolder temp;
    std::filesystem::path home = temp.make_folder("home");
    ScopedEnv home_env{"HOME", home.string()};
    ExplorerHarness h{temp / "data"};

    const ChromeView& bars(const kelv::Entity<ExplorerView>& view) { return h.read(view).chrome.read(h.t.app()); }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    kelv::Point centre(std::string_view id) { return h.t.bounds_of(h.last_window, id)->center(); }
};

TEST_F(WindowActionsTest, ClearSearchEndsTheSearchAndEmptiesTheFilterInAFolderAndInRecents) {
    const auto start = temp.make_folder("start");
    temp.write_file("start/alpha.txt", "a");
    auto view = h.open(start.string());
    for (const bool recents : {false, true}) {
        if (recents) h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Recent{}}}});
        click("search:input");
        h.t.type_text(h.last_window, "alp");
        // A folder is searched; Recents, being no folder, is filtered.
        ASSERT_EQ(h.read(view).focused_pane().filter, recents ? "alp" : "") << recents;
        ASSERT_EQ(h.read(view).search_state.query, "alp") << recents;
        click("search:clear");
        EXPECT_EQ(h.read(view).focused_pane().filter, "") << recents;
        EXPECT_EQ(h.read(view).search_state.query, "") << recents;
        EXPECT_EQ(bars(view).search_input->text(), "") << recents;
    }
}

TEST_F(WindowActionsTest, EscapeInTheAddressFieldEndsTheEditAndGoesNoFurther) {
    auto view = h.open(temp.make_folder("start").string());
    click("address:blank");
    ASSERT_TRUE(bars(view).address_editing);
    const kelv::DispatchEventResult escape = h.t.key(h.last_window, "escape");
    EXPECT_FALSE(escape.propagate);
    EXPECT_FALSE(bars(view).address_editing);
    EXPECT_TRUE(h.read(view).focus_handle.is_focused(h.t.window(h.last_window)));
}

TEST_F(WindowActionsTest, TheSameColumnHeaderTwiceFlipsTheOrderAndAnotherStartsInItsFirstDirection) {
    const auto start = temp.make_folder("start");
    for (const char* name : {"b.txt", "a.txt", "c.txt"})
        temp.write_file(std::string("start/") + name, name);
    auto view = h.open(start.string());
    const auto sorted = [&] {
        const core::ViewSettings& settings = h.read(view).focused_pane().settings;
        return std::pair{settings.sort_key, settings.ascending};
    };
    ASSERT_EQ(sorted(), (std::pair{core::ListColumn::name, true}));
    click("column:0");
    EXPECT_EQ(sorted(), (std::pair{core::ListColumn::name, false}));
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"c.txt", "b.txt", "a.txt"}));
    click("column:0");
    EXPECT_EQ(sorted(), (std::pair{core::ListColumn::name, true}));
    click("column:0");
    click("column:1");
    EXPECT_EQ(sorted(), (std::pair{core::ListColumn::modified, true})) << "another column starts over";
}

TEST_F(WindowActionsTest, CopyToWithNothingSelectedCopiesNothing) {
    const auto start = temp.make_folder("start");
    const auto other = temp.make_folder("start/other");
    temp.write_file("start/a.txt", "a");
    auto view = h.open(start.string());
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{1}});
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{0}});
    h.t.platform_window(h.last_window).simulate_resize({1600, 600});
    h.t.run_until_parked();
    click("cmd:copy-to");
    EXPECT_TRUE(std::filesystem::is_empty(other));
    EXPECT_FALSE(h.read(view).sheet) << "no question and no error";
}

TEST_F(WindowActionsTest, TheCommandBarsSwitchesFlipOneSettingEachAndBackAgain) {
    auto view = h.open(temp.make_folder("start").string());
    struct Case {
        std::string_view id;
        std::function<bool(const ExplorerView&)> setting;
    };
    const Case cases[] = {
        {"cmd:hidden", [](const ExplorerView& v) { return v.focused_pane().show_hidden; }},
        {"cmd:info", [](const ExplorerView& v) { return v.info_panel_visible; }},
        {"cmd:storage", [](const ExplorerView& v) { return v.storage_view; }},
        {"cmd:sidebar", [](const ExplorerView& v) { return v.sidebar_hidden; }},
    };
    for (const Case& c : cases) {
        const bool before = c.setting(h.read(view));
        click(c.id);
        EXPECT_NE(c.setting(h.read(view)), before) << c.id;
        click(c.id);
        EXPECT_EQ(c.setting(h.read(view)), before) << c.id;
    }
}

TEST_F(WindowActionsTest, TheCommandBarsDropDownsOpenJustBelowThePointer) {
    auto view = h.open(temp.make_folder("start").string());
    for (const char* id : {"cmd:new", "cmd:layout", "cmd:more"}) {
        const kelv::Point at = centre(id);
        click(id);
        ASSERT_TRUE(h.read(view).menus->context_menu) << id;
        EXPECT_EQ(h.read(view).menus->context_menu->position.x, at.x) << id;
        EXPECT_EQ(h.read(view).menus->context_menu->position.y, at.y + 18) << id;
        h.t.key(h.last_window, "escape");
    }
}

} // namespace
} // namespace vorna::ui
