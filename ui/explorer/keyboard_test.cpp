#include "ui/explorer/keyboard.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/quick_look_sheet.h"
#include "ui/sheets/rename_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

kelv::Keystroke keystroke(std::string key, bool control = false, bool alt = false, bool shift = false,
                          std::optional<std::string> typed = std::nullopt) {
    return kelv::Keystroke{std::move(key), std::move(typed), {.control = control, .alt = alt, .shift = shift}};
}

TEST(ExplorerKeys, KeystrokesReadAsCombinationsAndListingKeysByTheWindowsRules) {
    struct Case {
        kelv::Keystroke stroke;
        std::optional<core::KeyCombination> combination;
        std::optional<core::ScreenKey> key;
    };
    const Case cases[] = {
        {keystroke("c", true, false, false, "c"), core::KeyCombination{.key = "c", .cmd = true}, std::nullopt},
        {keystroke("delete"), core::KeyCombination{.key = "forwarddelete"}, core::NamedKey::delete_},
        {keystroke("backspace"), core::KeyCombination{.key = "delete"}, core::NamedKey::backspace},
        {keystroke("enter", false, false, true), core::KeyCombination{.key = "return", .shift = true}, core::NamedKey::enter},
        {keystroke("escape"), std::nullopt, core::NamedKey::escape},
        {keystroke("shift", false, false, true), std::nullopt, std::nullopt},
        {keystroke("up", false, true), core::KeyCombination{.key = "up", .alt = true}, core::NamedKey::up},
        {keystroke("a", false, true, false, "a"), core::KeyCombination{.key = "a", .alt = true}, std::nullopt},
        {keystroke("up", true), core::KeyCombination{.key = "up", .cmd = true}, core::NamedKey::up},
        {keystroke("tab", false, false, false, "\t"), core::KeyCombination{.key = "tab"}, std::nullopt},
        {keystroke("b", false, false, true, "B"), core::KeyCombination{.key = "b", .shift = true}, U'B'},
        {keystroke("f1"), core::KeyCombination{.key = "f1"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stroke.text());
        EXPECT_EQ(combination_of(c.stroke), c.combination);
        EXPECT_EQ(listing_key(c.stroke), c.key);
    }
}

class ExplorerKeysTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::filesystem::path folder = temp.make_folder("work/here");

    void SetUp() override {
        temp.write_file("work/here/alpha.txt", "a");
        temp.write_file("work/here/beta.txt", "b");
        temp.make_folder("work/here/inner");
        temp.write_file("work/here/.hidden", "h");
    }

    // Selects a row by typing its first letter, as a user would.
    void select(ExplorerHarness& h, const std::string& letter) { h.t.key(h.last_window, letter); }
};

TEST_F(ExplorerKeysTest, ASheetTakesTheKeysBeforeTheListing) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(folder.string());
    select(h, "b");
    const auto selected = h.read(view).screen.active_tab_snapshot();
    ASSERT_EQ(selected, std::vector<std::string>{(folder / "beta.txt").string()});

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::NewFolder{}}, cx); });
    h.t.key(h.last_window, "down");
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), selected) << "arrows do not move the listing";
    h.t.key(h.last_window, "space");
    h.t.key(h.last_window, "enter");
    EXPECT_TRUE(h.read(view).sheet->is<sheet::NewFolder>()) << "space closes Quick Look only; enter confirms no field sheet";
    h.t.key(h.last_window, "escape");
    EXPECT_FALSE(h.read(view).sheet.has_value());

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::QuickLook{}}, cx); });
    h.t.key(h.last_window, "space");
    EXPECT_FALSE(h.read(view).sheet.has_value());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { show_message(v, "t", "d", cx); });
    h.t.key(h.last_window, "enter");
    EXPECT_FALSE(h.read(view).sheet.has_value());
}

TEST_F(ExplorerKeysTest, ControlRRefreshesAndControlShiftPeriodTogglesHiddenItems) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(folder.string());
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"inner", "alpha.txt", "beta.txt"}));
    temp.write_file("work/here/gamma.txt", "g");
    h.t.key(h.last_window, "ctrl-r");
    EXPECT_EQ(h.row_names(view).size(), 4u) << "refreshed without any binding for it";

    h.t.key(h.last_window, "ctrl-.");
    EXPECT_FALSE(h.read(view).focused_pane().show_hidden) << "Control+. without Shift does nothing";
    h.t.key(h.last_window, "ctrl-shift-.");
    EXPECT_TRUE(h.read(view).focused_pane().show_hidden);
    EXPECT_EQ(h.row_names(view).size(), 5u);
}

// Control+R reloads whatever else is held with it, as it did before the keys
// became the action table's.
TEST_F(ExplorerKeysTest, ControlRReloadsWithAltOrShiftHeldToo) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(folder.string());
    const std::pair<const char*, const char*> presses[] = {{"ctrl-alt-r", "gamma.txt"}, {"ctrl-shift-r", "delta.txt"}};
    std::size_t rows = h.row_names(view).size();
    for (const auto& [keys, made] : presses) {
        temp.write_file("work/here/" + std::string(made), "made outside");
        h.t.key(h.last_window, keys);
        EXPECT_EQ(h.row_names(view).size(), ++rows) << keys;
    }
}

TEST_F(ExplorerKeysTest, AltUpGoesToTheParentAndAltWithALetterTypesNothing) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(folder.string());
    h.t.key(h.last_window, "alt-a");
    EXPECT_TRUE(h.read(view).screen.active_tab_snapshot().empty());
    h.t.key(h.last_window, "alt-up");
    EXPECT_EQ(h.location(view), (temp / "work").string());
    EXPECT_NE(vorna::testing::read_file(temp / "data/explorer/workspace.json").find((temp / "work").string()), std::string::npos)
        << "the move was saved";
}

TEST_F(ExplorerKeysTest, F2RenamesTheSelectionEvenWithoutItsBindingAndEnterOpensOnlyASelection) {
    temp.write_file("data/explorer/shortcuts.json",
                    R"({"profile":"custom","customBase":"windows","overrides":{"custom.rename":"","custom.newTab":"cmd+y"}})");
    ExplorerHarness h(temp / "data");
    auto view = h.open(folder.string());
    h.t.key(h.last_window, "f2");
    EXPECT_FALSE(h.read(view).sheet.has_value()) << "nothing selected";
    h.t.key(h.last_window, "enter");
    EXPECT_EQ(h.location(view), folder.string()) << "Enter with an empty selection falls through and opens nothing";

    select(h, "a");
    h.t.key(h.last_window, "f2");
    ASSERT_TRUE(h.read(view).sheet.has_value());
    EXPECT_EQ(h.read(view).sheet->get<sheet::Rename>().paths,
              std::vector<std::string>{(folder / "alpha.txt").string()});
    h.t.key(h.last_window, "escape");
    // With Function or Super held it is no bare F2: the key goes on to the
    // listing, whose F2 renames in place.
    for (const char* held : {"fn-f2", "super-f2"}) {
        h.t.key(h.last_window, held);
        EXPECT_FALSE(h.read(view).sheet.has_value()) << held;
        EXPECT_TRUE(h.read(view).screen.views.at(h.read(view).screen.focused_tab_id()).rename.has_value()) << held;
        h.t.key(h.last_window, "escape");
    }

    h.t.key(h.last_window, "ctrl-y");
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].tabs.size(), 2u) << "the custom newTab binding";
    h.t.key(h.last_window, "ctrl-t");
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].tabs.size(), 2u)
        << "Control with a letter no binding claims does nothing";

    select(h, "i");
    h.t.key(h.last_window, "enter");
    EXPECT_EQ(h.location(view), (folder / "inner").string()) << "the open binding opens the selected folder";
}

TEST_F(ExplorerKeysTest, ShiftF2StartsTheInlineRenameAndThenOnlyEnterAndEscapeReachIt) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(folder.string());
    select(h, "b");
    h.t.key(h.last_window, "shift-f2");
    EXPECT_FALSE(h.read(view).sheet.has_value());
    const core::TabView& tab = h.read(view).screen.views.at(h.read(view).screen.focused_tab_id());
    ASSERT_TRUE(tab.rename.has_value()) << "Shift+F2 is the F2 key command with Shift";
    h.t.key(h.last_window, "ctrl-c");
    EXPECT_FALSE(h.read(view).screen.clipboard.has_value()) << "no copy shortcut while renaming inline";
    h.t.key(h.last_window, "escape");
    EXPECT_FALSE(h.read(view).screen.views.at(h.read(view).screen.focused_tab_id()).rename.has_value());
}

TEST_F(ExplorerKeysTest, ControlAltLCollapsesTheSidebar) {
    ExplorerHarness h(temp / "data");
    auto view = h.open(folder.string());
    h.t.key(h.last_window, "ctrl-alt-l");
    EXPECT_TRUE(h.read(view).sidebar_hidden);
    h.t.key(h.last_window, "ctrl-alt-l");
    EXPECT_FALSE(h.read(view).sidebar_hidden);
}

} // namespace
} // namespace vorna::ui
