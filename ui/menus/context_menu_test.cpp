// The window's context menus on the kelv test platform over real folders:
// what each target offers, the rows they become, how they open and the keys
// of an open menu.
#include "ui/menus/context_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/actions/action_table.h"
#include "core/menus/command_payloads.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/menus/open_menus.h"
#include "ui/sheets/download_offer_sheet.h"
#include "uikit/icons.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;
using Strings = std::vector<std::string>;

class ContextMenuTest : public ::testing::Test {
protected:
    TempFolder temp;
    ScopedEnv home{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    kelv::Entity<ExplorerView> view;
    // What the optional downloads report: the semantic models in use unless a case says otherwise.
    core::PromptInput downloads{.availability = core::SemanticAvailability::installed};
    bool downloads_set = [this] {
        h.t.app().set_global(OptionalDownloads{.states = [this] { return downloads; }});
        return true;
    }();

    std::filesystem::path place = [this] {
        temp.make_folder("place/sub");
        temp.write_file("place/a.txt", "a");
        temp.write_file("place/b.txt", "b");
        temp.write_file("place/c.zip", "not read: the name decides");
        return temp / "place";
    }();

    kelv::WindowId window() const { return h.last_window; }
    kelv::Point centre(std::string_view id) {
        const std::optional<kelv::Bounds> bounds = h.t.bounds_of(window(), id);
        EXPECT_TRUE(bounds) << "no element " << id;
        return bounds ? bounds->center() : kelv::Point{};
    }
    void right_press(std::string_view id) {
        const kelv::Point at = centre(id);
        h.t.mouse_down(window(), at, kelv::MouseButton::right);
        h.t.mouse_up(window(), at, kelv::MouseButton::right);
        h.t.run_until_parked();
    }
    // Selects the rows with these names, in the focused pane.
    void select(const Strings& names) {
        const Strings rows = h.row_names(view);
        bool first = true;
        for (const std::string& name : names) {
            const auto at = std::find(rows.begin(), rows.end(), name);
            ASSERT_NE(at, rows.end()) << name;
            h.dispatch(view, {core::ScreenCommand::SelectRow{.index = static_cast<std::uint64_t>(at - rows.begin()),
                                                              .toggle = !first}});
            first = false;
        }
    }
    void open_menu(ContextMenuTarget target) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { open_context_menu(v, target, {10, 10}, cx); });
    }
    // "label" when enabled, "label (off)" when not, in menu order; headers and separators left out.
    Strings items() {
        Strings shown;
        if (!h.read(view).menus->context_menu) return shown;
        for (const core::ContextMenuItem& item : h.read(view).menus->context_menu->items) {
            if (item.label.kind == core::MenuLabel::Item) shown.push_back(item.label.text + (item.enabled ? "" : " (off)"));
        }
        return shown;
    }
    bool has(const std::string& entry) {
        const Strings all = items();
        return std::find(all.begin(), all.end(), entry) != all.end();
    }
    std::optional<std::string> highlighted_label() {
        const auto& menu = h.read(view).menus->context_menu;
        if (!menu || !menu->highlighted) return std::nullopt;
        return menu->items[*menu->highlighted].label.text;
    }
};

TEST_F(ContextMenuTest, EachTargetGetsTheEntriesItsFactsCallFor) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        ContextMenuTarget target;
        Strings present;
        Strings absent;
    };
    const Case cases[] = {
        {"one folder", [&] { select({"sub"}); }, ContextMenuTarget::Items,
         {"Open in New Tab", "Paste Items (off)", "Add to Favorites", "Customize Folder…", "Open in Terminal",
          "Compress This Folder"},
         {"Find Similar Files", "Find Similar Files (off)", "Show in Folder"}},
        {"one file", [&] { select({"a.txt"}); }, ContextMenuTarget::Items,
         {"Find Similar Files", "Suggest Tags", "Move to Trash", "Make Alias", "Cut Files", "Share…"},
         {"Find Similar Files (off)", "Open in New Tab", "Customize Folder…"}},
        {"an archive", [&] { select({"c.zip"}); }, ContextMenuTarget::Items,
         {"Browse Archive Contents", "Extract Here", "Extract to Another Folder…"}, {}},
        {"several items", [&] { select({"a.txt", "b.txt"}); }, ContextMenuTarget::Items,
         {"Compress Selection", "Duplicate"}, {"Find Similar Files", "Find Similar Files (off)", "Open in New Tab"}},
        {"profile mac",
         [&] {
             select({"a.txt"});
             h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.shortcuts.profile = core::ShortcutProfile::mac; });
         },
         ContextMenuTarget::Items, {"Copy Files"}, {"Cut Files"}},
        {"nothing selected", [] {}, ContextMenuTarget::Items, {"New Folder", "Reload", "Connect to Server…"}, {"Open"}},
        {"the Trash",
         [&] { h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}}); },
         ContextMenuTarget::Background, {"Reload", "Connect to Server…"}, {"New Folder", "File Shelf"}},
        {"one file where the semantic engine cannot be had",
         [&] {
             downloads = {.availability = core::SemanticAvailability::download_required, .models_downloadable = false};
             select({"a.txt"});
         },
         ContextMenuTarget::Items, {"Add Tags…", "Get Info"}, {"Find Similar Files", "Suggest Tags"}},
        {"one file whose model can be fetched",
         [&] {
             downloads = {.availability = core::SemanticAvailability::download_required, .models_downloadable = true};
             select({"a.txt"});
         },
         ContextMenuTarget::Items, {"Find Similar Files", "Suggest Tags"}, {}},
        {"a one-tab pane", [] {}, ContextMenuTarget::tab_at(0, 0),
         {"Close Tab (off)", "Close Other Tabs (off)", "Close Tabs to the Right (off)"}, {}},
        {"the new-item menu", [] {}, ContextMenuTarget::NewItemMenu, {"New Text Document", "New from Template…"}, {}},
        {"no saved workspaces", [] {}, ContextMenuTarget::MoreMenu, {"Save Current Workspace…"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = h.open(place.string());
        downloads = {.availability = core::SemanticAvailability::installed};
        c.arrange();
        open_menu(c.target);
        for (const std::string& entry : c.present) EXPECT_TRUE(has(entry)) << entry;
        for (const std::string& entry : c.absent) EXPECT_FALSE(has(entry)) << entry;
    }
    // The More menu of a window without saved workspaces ends with saving one.
    EXPECT_EQ(items().back(), "Save Current Workspace…");
}

// What a trash keeps is not moved to a trash again: the items menu of the
// home Trash's own folder has no Move to Trash, and the answer follows the
// place the tab shows, away from that folder and back.
TEST_F(ContextMenuTest, MoveToTrashIsLeftOutOnlyWhereTheTabShowsATrashsOwnFolder) {
    const ScopedEnv data_home{"XDG_DATA_HOME", std::nullopt};
    const std::filesystem::path kept = temp.write_file("home/.local/share/Trash/files/kept.txt", "kept").parent_path();
    struct Step {
        const char* what;
        std::optional<core::ScreenCommand> command;
        const char* item;
        bool offered;
    };
    const Step steps[] = {
        {"the trash's folder", std::nullopt, "kept.txt", false},
        {"another folder",
         core::ScreenCommand{core::ScreenCommand::Navigate{core::Location{core::Location::Folder{place.string()}}}},
         "a.txt", true},
        {"back in the trash's folder", core::ScreenCommand{core::ScreenCommand::GoBack{}}, "kept.txt", false},
    };
    view = h.open(kept.string());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.command) h.dispatch(view, *step.command);
        select({step.item});
        open_menu(ContextMenuTarget::Items);
        EXPECT_EQ(has("Move to Trash"), step.offered);
        EXPECT_EQ(h.read(view).screen.shows_trash_storage(), !step.offered);
    }
}

TEST_F(ContextMenuTest, RowsCarryIconsAndTheHintsOfTheCurrentShortcuts) {
    view = h.open(place.string());
    select({"a.txt"});
    open_menu(ContextMenuTarget::Items);
    const auto row = [&](std::string_view label) -> std::optional<uikit::DropdownItem::Item> {
        for (const uikit::DropdownItem& entry :
             context_menu_items(h.read(view).menus->context_menu->items, h.read(view).shortcuts, core::UiLanguage::English)) {
            const auto* item = std::get_if<uikit::DropdownItem::Item>(&entry.value);
            if (item != nullptr && item->label == label) return *item;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(row("Copy Files"));
    EXPECT_EQ(row("Copy Files")->detail, "Ctrl+C");
    EXPECT_EQ(row("Copy Files")->icon, "copy");
    EXPECT_EQ(row("Cut Files")->icon, "scissors");
    EXPECT_EQ(row("Make Alias")->icon, "link");
    EXPECT_EQ(row("Make Alias")->detail, std::nullopt);
    EXPECT_EQ(row("Move to Trash")->icon, "trash-2");

    core::Shortcuts mac;
    mac.profile = core::ShortcutProfile::mac;
    EXPECT_EQ(context_command_hint(core::ContextCommand::CutFiles, mac, core::UiLanguage::English), std::nullopt);
    EXPECT_TRUE(context_command_hint(core::ContextCommand::CopyFiles, mac, core::UiLanguage::English));
    // The keys as the language's keyboards name them.
    EXPECT_EQ(context_command_hint(core::ContextCommand::MoveToTrash, h.read(view).shortcuts, core::UiLanguage::German),
              "Entf");
    EXPECT_EQ(context_command_hint(core::ContextCommand::CopyFiles, h.read(view).shortcuts, core::UiLanguage::German),
              "Strg+C");
    EXPECT_EQ(context_command_icon(core::ContextCommand::set_layout(core::PaneLayout(core::PaneLayout::Kind(1)))), "columns-2");
}

// A menu entry draws its icon from the embedded set (uikit/icons/icons.txt);
// a name missing there would draw an empty space.
TEST(MenuIcons, EveryIconARowOrAPayloadNamesIsEmbedded) {
    std::set<std::string_view> embedded;
    for (const uikit::IconEntry& icon : uikit::embedded_icons()) embedded.insert(icon.path);
    const auto check = [&](std::string_view icon, const auto& whose) {
        if (!icon.empty()) EXPECT_TRUE(embedded.contains(uikit::icon_path(icon))) << whose << " names the icon " << icon;
    };
    for (const core::ActionRow& row : core::action_rows()) check(row.icon, row.id);
    for (const core::ViewModeInfo& mode : core::view_mode_table()) check(mode.icon, mode.name);
    for (std::uint8_t kind = core::PaneLayout::single; kind <= core::PaneLayout::grid; ++kind)
        check(core::layout_icon(core::PaneLayout(static_cast<core::PaneLayout::Kind>(kind))), "a layout");
}

TEST_F(ContextMenuTest, RightPressesOpenTheMenuOfWhatWasPressed) {
    view = h.open(place.string());
    // The pane as wide as the 800 px window, so every column header is in view.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.sidebar_hidden = true;
        cx.notify();
    });
    h.t.run_until_parked();
    right_press("row:1");
    ASSERT_TRUE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.read(view).menus->context_menu->target.kind, ContextMenuTarget::Items);
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), Strings{(place / "a.txt").string()});
    EXPECT_TRUE(h.t.bounds_of(window(), "context-menu"));

    h.t.key(window(), "escape");
    EXPECT_FALSE(h.read(view).menus->context_menu);
    // Below the last row: the folder's own menu.
    const kelv::Bounds listing = *h.t.bounds_of(window(), "listing-background");
    const kelv::Point empty{listing.origin.x + 40, listing.origin.y + listing.size.height - 10};
    h.t.mouse_down(window(), empty, kelv::MouseButton::right);
    h.t.mouse_up(window(), empty, kelv::MouseButton::right);
    ASSERT_TRUE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.read(view).menus->context_menu->target.kind, ContextMenuTarget::Background);

    h.t.key(window(), "escape");
    right_press("column:3");
    ASSERT_TRUE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.read(view).menus->context_menu->target.kind, ContextMenuTarget::Columns);
    EXPECT_TRUE(has("Name (off)"));
    EXPECT_EQ(highlighted_label(), "Date Modified") << "the first visible column other than Name";

    h.t.key(window(), "escape");
    const std::uint64_t tab_id = h.read(view).focused_pane().tabs[0].id;
    right_press("tab:" + std::to_string(tab_id) + ":label");
    ASSERT_TRUE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.read(view).menus->context_menu->target, ContextMenuTarget::tab_at(0, 0));
}

TEST_F(ContextMenuTest, KeysOfAnOpenMenuMoveTheHighlightChooseAndClose) {
    view = h.open(place.string());
    select({"a.txt"});
    open_menu(ContextMenuTarget::Items);
    // Where the highlight may stop: the enabled entries, in the menu's order (read from
    // the menu, so that an entry put in anywhere changes nothing here).
    std::vector<std::size_t> stops;
    const std::vector<core::ContextMenuItem>& menu_items = h.read(view).menus->context_menu->items;
    for (std::size_t i = 0; i < menu_items.size(); ++i)
        if (menu_items[i].label.kind == core::MenuLabel::Item && menu_items[i].enabled) stops.push_back(i);
    ASSERT_GE(stops.size(), 3u);
    ASSERT_GT(stops.back() - stops.front() + 1, stops.size()) << "headings and separators lie between the entries";
    const auto highlight = [&] { return h.read(view).menus->context_menu->highlighted; };
    const auto label = [&](std::size_t at) { return h.read(view).menus->context_menu->items.at(at).label.text; };

    EXPECT_EQ(highlight(), stops.front());
    for (std::size_t i = 1; i < stops.size(); ++i) {
        h.t.key(window(), "down");
        EXPECT_EQ(highlight(), stops[i]) << "after " << label(stops[i - 1]) << " comes " << label(stops[i]);
    }
    h.t.key(window(), "down");
    EXPECT_EQ(highlight(), stops.back()) << "the last entry stays highlighted";
    for (std::size_t i = stops.size() - 1; i-- > 0;) {
        h.t.key(window(), "up");
        EXPECT_EQ(highlight(), stops[i]) << "before " << label(stops[i + 1]) << " comes " << label(stops[i]);
    }
    h.t.key(window(), "up");
    EXPECT_EQ(highlight(), stops.front()) << "the first entry stays highlighted";
    h.t.key(window(), "end");
    EXPECT_EQ(highlight(), stops.back());
    h.t.key(window(), "home");
    EXPECT_EQ(highlight(), stops.front());
    h.t.key(window(), "shift-down");
    EXPECT_EQ(highlight(), stops[1]);
    // Enter runs the highlighted entry: Copy Path, reached with the keys.
    for (std::size_t i = 0; i < stops.size() && highlighted_label() != "Copy Path"; ++i) h.t.key(window(), "down");
    ASSERT_EQ(highlighted_label(), "Copy Path");
    h.t.key(window(), "a"); // any other key stays with the menu
    EXPECT_TRUE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), Strings{(place / "a.txt").string()});

    h.t.key(window(), "enter");
    EXPECT_FALSE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.t.platform().read_from_clipboard()->text(), (place / "a.txt").string());

    open_menu(ContextMenuTarget::LayoutMenu);
    EXPECT_EQ(highlighted_label(), "No Split") << "the current layout";
    h.t.key(window(), "escape");
    EXPECT_FALSE(h.read(view).menus->context_menu);

    // The menu key opens the items menu of the selection; Tab closes it too.
    h.t.key(window(), "menu");
    ASSERT_TRUE(h.read(view).menus->context_menu);
    EXPECT_EQ(h.read(view).menus->context_menu->target.kind, ContextMenuTarget::Items);
    h.t.key(window(), "tab");
    EXPECT_FALSE(h.read(view).menus->context_menu);
}

TEST_F(ContextMenuTest, AMenuFromTheKeyboardOpensOnTheRowOfTheSelection) {
    view = h.open(place.string());
    select({"b.txt"});
    h.t.key(window(), "shift-f10");
    ASSERT_TRUE(h.read(view).menus->context_menu);
    const std::optional<kelv::Bounds> row = h.t.bounds_of(window(), "row:2"); // sub, a.txt, b.txt
    ASSERT_TRUE(row);
    const kelv::Point at = h.read(view).menus->context_menu->position;
    EXPECT_FLOAT_EQ(at.x, row->left() + std::min(row->size.width / 2, 48.f));
    EXPECT_FLOAT_EQ(at.y, row->top() + row->size.height / 2);

    // Without a drawn row the menu falls back to the listing's top left.
    EXPECT_EQ(keyboard_menu_position(std::nullopt), (kelv::Point{48, 96}));
    const kelv::Point narrow = keyboard_menu_position(kelv::Bounds{{10, 20}, {60, 24}});
    EXPECT_EQ(narrow, (kelv::Point{40, 32})) << "half of a row narrower than 96 px";
}

} // namespace
} // namespace vorna::ui
