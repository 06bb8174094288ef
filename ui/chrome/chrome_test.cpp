// The window chrome on the kelv test platform: real folders, clicks by
// element id, keys through the real dispatch path, the accessibility tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <fstream>

#include "kelv/testing/test_app.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/chrome/address_bar.h"
#include "ui/chrome/chrome_requests.h"
#include "ui/chrome/chrome_view.h"
#include "ui/chrome/command_menus.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/chrome/search_field.h"
#include "ui/chrome/status_bar.h"
#include "ui/chrome/width_probe.h"
#include "ui/explorer/archive_jobs.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/menus/open_menus.h"
#include "ui/search/search_view.h"
#include "ui/sheets/archive_progress_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/sheets/transfers_sheet.h"
#include "ui/update/fake_updater_testing.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class ChromeTest : public ::testing::Test {
protected:
    TempFolder temp;
    std::filesystem::path home = temp.make_folder("home");
    ScopedEnv home_env{"HOME", home.string()};
    ExplorerHarness h{temp / "data"};

    const kelv::AccessibilityNode* node(std::string_view id) {
        for (const kelv::AccessibilityNode& n : h.t.window(h.last_window).accessibility_tree().nodes) {
            if (n.element_id == id) return &n;
        }
        return nullptr;
    }
    // The chrome's own state: the child view of the window.
    const ChromeView& bars(const kelv::Entity<ExplorerView>& view) { return h.read(view).chrome.read(h.t.app()); }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    void key(std::string_view stroke) { h.t.key(h.last_window, stroke); }
    // Every tile size the status bar sends while the subscription lives.
    kelv::Subscription record_tile_sizes(const kelv::Entity<ExplorerView>& view,
                                         std::vector<core::ScreenCommand::SetTileSize>& sent) {
        return h.t.app().subscribe_id<ChromeRequest>(
            h.read(view).status_bar.id(), [&sent](const ChromeRequest& request, kelv::App&) {
                if (const auto* dispatch = std::get_if<ChromeRequest::Dispatch>(&request.value)) {
                    if (const auto* size = std::get_if<core::ScreenCommand::SetTileSize>(&dispatch->command.value)) {
                        sent.push_back(*size);
                    }
                }
            });
    }
};

TEST(AddressText, TypedPathsExpandTheHomeFolderOnlyForATildeAloneOrBeforeASeparator) {
    struct Case {
        std::string_view typed;
        std::optional<std::string_view> home;
        std::string expected;
    };
    const Case cases[] = {
        {"  ~/Documents \t", "/home/u", "/home/u/Documents"},
        {"~", "/home/u", "/home/u"},
        {"~\\x", "/home/u", "/home/u\\x"},
        {"~bob/x", "/home/u", "~bob/x"},
        {"~/x", std::nullopt, "~/x"},
        {"\u3000/tmp/a b\u00a0", "/home/u", "/tmp/a b"},
        {" \t ", "/home/u", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_typed_path(c.typed, c.home), c.expected) << c.typed;
}

TEST_F(ChromeTest, BackForwardUpFollowTheTabsHistoryAndDimmedButtonsSendNothing) {
    const auto deep = temp.make_folder("home/a/b");
    auto view = h.open(deep.string());
    click("nav:back");
    EXPECT_EQ(h.location(view), deep.string()) << "a new window has no history";
    click("nav:up");
    EXPECT_EQ(h.location(view), (home / "a").string());
    click("nav:back");
    EXPECT_EQ(h.location(view), deep.string());
    click("nav:forward");
    EXPECT_EQ(h.location(view), (home / "a").string());

    click("tab:new");
    ASSERT_EQ(h.read(view).focused_pane().tabs.size(), 2u);
    const std::string before = h.location(view);
    click("nav:back");
    EXPECT_EQ(h.location(view), before) << "nav:back is dimmed in a new tab";
    EXPECT_FALSE(h.read(view).focused_pane().can_go_back);

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{"/"}}}});
    click("nav:up");
    EXPECT_EQ(h.location(view), "/");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Trash{}}}});
    EXPECT_FALSE(h.read(view).focused_pane().has_parent);
}

TEST_F(ChromeTest, CrumbsCountFromTheRootAndSkipTheFoldersAboveHome) {
    const auto deep = temp.make_folder("home/Documents/x");
    auto view = h.open(deep.string());
    // "/", "Home", "Documents", "x": the folders between the root and home are left out.
    ASSERT_NE(node("crumb:3"), nullptr);
    EXPECT_EQ(node("crumb:0")->label, "/");
    EXPECT_EQ(node("crumb:1")->label, "Home");
    EXPECT_EQ(node("crumb:2")->label, "Documents");
    EXPECT_EQ(node("crumb:3")->label, "Edit folder path: x");
    EXPECT_EQ(node("crumb:4"), nullptr);
    EXPECT_TRUE(shown("address:ancestors"));
    EXPECT_TRUE(shown("address:copy"));

    click("crumb:1");
    EXPECT_EQ(h.location(view), home.string());

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{"/"}}}});
    ASSERT_NE(node("crumb:0"), nullptr);
    EXPECT_EQ(node("crumb:0")->label, "Edit folder path: /");
    EXPECT_FALSE(shown("crumb:1"));
    EXPECT_FALSE(shown("address:ancestors")) << "the root has only the plain folder glyph";

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Recent{}}}});
    EXPECT_FALSE(shown("crumb:0"));
    EXPECT_FALSE(shown("address:copy"));
    click("address:blank");
    EXPECT_TRUE(bars(view).address_editing) << "a place that is no folder takes a typed path too";
    EXPECT_EQ(bars(view).address_input->text(), "") << "starting empty: it has no path of its own";
}

TEST_F(ChromeTest, AddressTextModeNavigatesOnEnterAndLeavesOnEscapeBlankOrFocusLoss) {
    const auto documents = temp.make_folder("home/Documents");
    const auto start = temp.make_folder("start");
    auto view = h.open(start.string());

    click("address:blank");
    ASSERT_TRUE(bars(view).address_editing);
    EXPECT_EQ(bars(view).address_input->text(), start.string());
    EXPECT_EQ(bars(view).address_input->selection().end, start.string().size()) << "the whole path is selected";
    h.t.type_text(h.last_window, "  ~/Documents  ");
    key("enter");
    EXPECT_FALSE(bars(view).address_editing);
    EXPECT_EQ(h.location(view), documents.string());
    EXPECT_TRUE(h.read(view).focus_handle.is_focused(h.t.window(h.last_window)));

    click(std::string("crumb:") + std::to_string(h.read(view).focused_pane().hierarchy.size() - 1));
    ASSERT_TRUE(bars(view).address_editing);
    h.t.type_text(h.last_window, "   ");
    key("enter");
    EXPECT_FALSE(bars(view).address_editing);
    EXPECT_EQ(h.location(view), documents.string()) << "a blank address only leaves text mode";

    click("address:blank");
    key("escape");
    EXPECT_FALSE(bars(view).address_editing);
    EXPECT_TRUE(h.read(view).focus_handle.is_focused(h.t.window(h.last_window)));
    EXPECT_EQ(h.location(view), documents.string());

    click("address:blank");
    h.t.type_text(h.last_window, "/nowhere");
    click("search:input");
    EXPECT_FALSE(bars(view).address_editing) << "focus loss leaves text mode";
    EXPECT_EQ(h.location(view), documents.string()) << "and drops what was typed";
}

TEST_F(ChromeTest, SortMenuHighlightsTheCurrentKeyReversesItAndStopsAtTheEnds) {
    auto view = h.open(temp.make_folder("start").string());
    click("cmd:sort");
    ASSERT_EQ(bars(view).open_menu, CommandMenu::sort);
    EXPECT_EQ(bars(view).menu_highlight, 1u) << "the checked key, after the header";
    key("up");
    EXPECT_EQ(bars(view).menu_highlight, 1u) << "no wrap at the first item";
    key("end");
    EXPECT_EQ(bars(view).menu_highlight, 5u);
    key("down");
    EXPECT_EQ(bars(view).menu_highlight, 5u) << "no wrap at the last item";

    click("dropdown:sort:name");
    EXPECT_EQ(bars(view).open_menu, CommandMenu::none);
    EXPECT_FALSE(h.read(view).focused_pane().settings.ascending) << "the current key again reverses";
    const auto items = command_menu_items(CommandMenu::sort, h.read(view).focused_pane(), command_menu_inputs(h.read(view)));
    const auto& name = std::get<uikit::DropdownItem::Item>(items[1].value);
    EXPECT_TRUE(name.checked);
    EXPECT_EQ(name.detail, "Descending");

    click("cmd:sort");
    key("down");
    key("enter");
    EXPECT_EQ(h.read(view).focused_pane().settings.sort_key, core::ListColumn::modified);
    EXPECT_TRUE(h.read(view).focused_pane().settings.ascending) << "a new key starts ascending";

    click("cmd:sort");
    key("escape");
    EXPECT_EQ(bars(view).open_menu, CommandMenu::none);
    EXPECT_TRUE(h.read(view).focus_handle.is_focused(h.t.window(h.last_window)));
}

TEST_F(ChromeTest, ViewMenuShowsColumnsOnlyForTheListAndAColumnToggleKeepsItOpen) {
    auto view = h.open(temp.make_folder("start").string());
    click("cmd:view");
    ASSERT_TRUE(shown("dropdown:column:size"));
    const bool size_shown = std::ranges::count(h.read(view).focused_pane().visible_columns, core::ListColumn::size) > 0;
    click("dropdown:column:size");
    EXPECT_EQ(bars(view).open_menu, CommandMenu::view) << "a column toggle keeps the menu open";
    EXPECT_NE(std::ranges::count(h.read(view).focused_pane().visible_columns, core::ListColumn::size) > 0, size_shown);

    click("dropdown:view:icons");
    EXPECT_EQ(bars(view).open_menu, CommandMenu::none);
    EXPECT_EQ(h.read(view).focused_pane().settings.mode, core::ViewMode::icons);
    click("cmd:view");
    EXPECT_FALSE(shown("dropdown:column:size"));

    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) { v.storage_view = true; });
    const auto items = command_menu_items(CommandMenu::view, h.read(view).focused_pane(), command_menu_inputs(h.read(view)));
    for (const auto& item : items) {
        if (const auto* i = std::get_if<uikit::DropdownItem::Item>(&item.value); i && i->id != "view:shared") {
            EXPECT_FALSE(i->checked) << i->id << ": no mode is checked while the storage view shows";
        }
    }
    click("dropdown:view:details");
    EXPECT_FALSE(h.read(view).storage_view) << "choosing a mode leaves the storage view";
}

std::vector<std::string> item_ids(const std::vector<uikit::DropdownItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) {
        if (const auto* i = std::get_if<uikit::DropdownItem::Item>(&item.value)) ids.push_back(i->id);
    }
    return ids;
}

TEST(CommandMenus, AncestorsListTheRootFirstAndTheParentLast) {
    struct Case {
        std::string folder;
        std::vector<std::string> crumbs;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"/a", {"/", "/a"}, {"go:/"}},
        {"/", {"/"}, {}},
        {"/srv/x/y", {"/", "/srv", "/srv/x", "/srv/x/y"}, {"go:/", "go:/srv", "go:/srv/x"}},
        // Crumbs in home leave the folders above it out; the root still comes first.
        {"/home/u/x", {"/", "/home/u", "/home/u/x"}, {"go:/", "go:/home/u"}},
        {"/home/u/x", {"/home/u", "/home/u/x"}, {"go:/", "go:/home/u"}},
    };
    for (const Case& c : cases) {
        core::PaneSnapshot pane;
        pane.location = core::Location{core::Location::Folder{c.folder}};
        pane.hierarchy = c.crumbs;
        EXPECT_EQ(item_ids(command_menu_items(CommandMenu::ancestors, pane, {})), c.expected) << c.folder;
    }
}

TEST(CommandMenus, SearchModeLeavesAppsAndFoldersOutWhileContentsAreSearched) {
    const core::PaneSnapshot pane;
    const std::vector<std::string> by_name =
        item_ids(command_menu_items(CommandMenu::search_mode, pane, {.content_search = false, .kind_filter = 0b10000}));
    EXPECT_EQ(by_name, (std::vector<std::string>{"scope:name", "scope:content", "kind:all", "kind:app", "kind:folder",
                                                 "kind:document", "kind:pdf", "kind:image", "kind:video", "kind:audio",
                                                 "kind:archive", "scope:index"}));
    const auto content = command_menu_items(CommandMenu::search_mode, pane, {.content_search = true});
    EXPECT_EQ(std::ranges::count(item_ids(content), "kind:app"), 0);
    EXPECT_EQ(std::ranges::count(item_ids(content), "kind:folder"), 0);
    EXPECT_EQ(opening_highlight(content), 2u) << "the checked scope";
    EXPECT_EQ(search_kind_label(core::UiLanguage::English, 0b11000), "PDF, Photos");
    EXPECT_EQ(search_kind_label(core::UiLanguage::English, 0), std::nullopt);
}

TEST_F(ChromeTest, SearchFieldSearchesTheFolderAndTheModeButtonNamesTheKinds) {
    const auto start = temp.make_folder("start");
    temp.write_file("start/alpha.txt", "a");
    temp.write_file("start/beta.pdf", "b");
    auto view = h.open(start.string());
    // The worker runs inline, so that the hits wait when the pause is over.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.search_view.update(cx, [](SearchView& s, SearchView::Cx&) { s.start_worker = core::ui_search_worker; });
    });
    EXPECT_FALSE(shown("search:clear"));
    click("search:input");
    h.t.type_text(h.last_window, "alp");
    EXPECT_EQ(h.read(view).focused_pane().filter, "") << "a folder is searched, not filtered";
    h.t.advance_clock(std::chrono::milliseconds(300));
    h.t.run_until_parked();
    ASSERT_NE(node("search:row:0"), nullptr);
    EXPECT_EQ(node("search:row:0")->label, "alpha.txt");
    EXPECT_FALSE(shown("search:row:1"));
    ASSERT_TRUE(shown("search:clear"));
    click("search:clear"); // while the field has the focus: the ring goes as the click lands
    EXPECT_FALSE(shown("search:header"));
    EXPECT_EQ(bars(view).search_input->text(), "");
    EXPECT_FALSE(shown("search:clear"));

    EXPECT_EQ(node("search:scope")->label, "Search mode: Name");
    click("search:scope");
    click("dropdown:kind:pdf");
    EXPECT_EQ(bars(view).open_menu, CommandMenu::search_mode) << "a kind toggle keeps the menu open";
    EXPECT_EQ(h.read(view).kind_filter, 0b1000);
    click("dropdown:scope:content");
    EXPECT_EQ(bars(view).open_menu, CommandMenu::none);
    EXPECT_EQ(node("search:scope")->label, "Search mode: Content, PDF");
    EXPECT_EQ(bars(view).search_placeholder, "Search file contents");
}

TEST(SearchFieldStep, TheFieldIsRefreshedWhenMissingRenamedWaitedForOrTypedForAnotherPlace) {
    SearchState typed_in_a;
    typed_in_a.scope_folder = "/a";
    typed_in_a.query = "x";
    SearchState waiting;
    waiting.pending_field_text = "";
    SearchState untouched;
    SearchState filtering_a_list; // typed in Recents, Trash or a tag
    filtering_a_list.query = "x";
    struct Case {
        const char* what;
        SearchFieldSituation situation;
        const SearchState& state;
        bool out_of_step;
        bool leaves_scope;
    };
    const SearchFieldSituation ready{.field_exists = true, .pane_folder = "/a", .startup_prompts_done = true};
    SearchFieldSituation missing = ready, renamed = ready, in_b = ready, in_trash = ready, prompts_due = ready;
    missing.field_exists = false;
    renamed.placeholder_changed = true;
    in_b.pane_folder = "/b";
    in_trash.pane_folder.reset();
    prompts_due.startup_prompts_done = false;
    const Case cases[] = {
        {"in step", ready, untouched, false, false},
        {"same folder keeps the search", ready, typed_in_a, false, false},
        {"no field yet", missing, untouched, true, false},
        {"new placeholder", renamed, untouched, true, false},
        {"start-up prompts due", prompts_due, untouched, true, false},
        {"text waits for the field", ready, waiting, true, false},
        {"another folder", in_b, typed_in_a, true, true},
        {"a place that is no folder", in_trash, typed_in_a, true, true},
        {"a list's filter text in a folder", ready, filtering_a_list, false, false},
        {"a list's filter text outside folders", in_trash, filtering_a_list, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search_field_out_of_step(c.situation, c.state), c.out_of_step) << c.what;
        EXPECT_EQ(search_leaves_scope(c.situation.pane_folder, c.state), c.leaves_scope) << c.what;
    }
}

TEST_F(ChromeTest, ASearchTypedInOneFolderEndsWhenThePaneShowsAnotherAndComesBackWithItsTab) {
    const auto start = temp.make_folder("start");
    const auto other = temp.make_folder("other");
    temp.write_file("start/alpha.txt", "a");
    temp.write_file("start/beta.txt", "b");
    auto view = h.open(start.string());
    click("search:input");
    h.t.type_text(h.last_window, "alp");
    EXPECT_EQ(h.read(view).search_state.scope_folder, start.string());
    EXPECT_EQ(h.read(view).search_state.query, "alp");

    // A new tab shows another folder: the search ends and the field empties.
    click("tab:new");
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    EXPECT_EQ(bars(view).search_input->text(), "");
    EXPECT_FALSE(h.read(view).search_state.scope_folder.has_value());
    EXPECT_EQ(h.read(view).search_state.query, "");
    EXPECT_EQ(bars(view).search_placeholder, "Search other, e.g. last week PDF");

    // The first tab lists its folder again: the search ended when the pane left it.
    const std::uint64_t first_tab = h.read(view).focused_pane().tabs.front().id;
    click("tab:" + std::to_string(first_tab) + ":label");
    EXPECT_EQ(bars(view).search_input->text(), "");
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"alpha.txt", "beta.txt"}));
    EXPECT_EQ(h.read(view).search_state.pending_field_text, std::nullopt) << "the refresh took the emptied text";
}

// The chrome is a view of its own: what the window changes without it shows
// in the next frame, and the window's frames leave the chrome's state alone.
TEST_F(ChromeTest, TheChromeShowsTheWindowsChangesAndKeepsItsMenuAcrossTheWindowsFrames) {
    const auto other = temp.make_folder("home/other");
    auto view = h.open(temp.make_folder("start").string());
    click("cmd:sort");
    key("end");
    ASSERT_EQ(bars(view).menu_highlight, 5u);

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    const std::size_t crumbs = h.read(view).focused_pane().hierarchy.size();
    ASSERT_NE(node("crumb:" + std::to_string(crumbs - 1)), nullptr);
    EXPECT_EQ(node("crumb:" + std::to_string(crumbs - 1))->label, "Edit folder path: other");
    EXPECT_EQ(open_command_menu(h.read(view), h.t.app()), CommandMenu::sort);
    EXPECT_EQ(bars(view).menu_highlight, 5u) << "the menu's highlight outlives the window's frame";
    EXPECT_TRUE(shown("dropdown:sort:name"));

    key("escape");
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.command_bar_hidden = true;
        cx.notify();
    });
    EXPECT_FALSE(shown("command-bar"));
    EXPECT_TRUE(shown("search:input"));
}

TEST_F(ChromeTest, CommandBarTogglesSidebarAndInfoAndItsContextMenuLayerClosesOnAPressOutside) {
    auto view = h.open(temp.make_folder("start").string());
    const bool collapsed = h.read(view).sidebar_hidden;
    click("cmd:sidebar");
    EXPECT_NE(h.read(view).sidebar_hidden, collapsed);
    click("cmd:info");
    EXPECT_TRUE(h.read(view).info_panel_visible);

    click("cmd:layout");
    ASSERT_TRUE(shown("context-menu-layer"));
    // A right press outside the menu only closes it.
    h.t.mouse_down(h.last_window, {5, 590}, kelv::MouseButton::right);
    h.t.mouse_up(h.last_window, {5, 590}, kelv::MouseButton::right);
    EXPECT_FALSE(h.read(view).menus->context_menu.has_value());
    click("cmd:layout");
    click("dropdown:1");
    EXPECT_FALSE(h.read(view).menus->context_menu.has_value());
    EXPECT_NE(h.read(view).screen.workspace.layout, core::PaneLayout(core::PaneLayout::single));
}

TEST_F(ChromeTest, ArchiveCardsStackAboveTheStatusBarAndSkipTheJobsTheProgressSheetShows) {
    auto view = h.open(temp.make_folder("start").string());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        const auto extract = [](std::string archive) {
            return core::ArchiveTask{core::ArchiveTask::ExtractHere{.archive = std::move(archive), .password = std::nullopt}};
        };
        v.archive->archive_jobs = {{.id = 1, .task = extract("/a.zip")},
                                   {.id = 2, .task = extract("/b.7z"), .follow_up = {ArchiveFollowUp::QueuedRun{}}},
                                   {.id = 3, .task = extract("/c.tar")}};
        cx.notify();
    });
    const auto first = h.t.bounds_of(h.last_window, "archive-progress-1");
    const auto second = h.t.bounds_of(h.last_window, "archive-progress-2");
    const auto third = h.t.bounds_of(h.last_window, "archive-progress-3");
    ASSERT_TRUE(first && second && third);
    EXPECT_FLOAT_EQ(third->bottom(), 600 - 44);
    EXPECT_FLOAT_EQ(third->right(), 800 - 16);
    EXPECT_FLOAT_EQ(second->top() - first->bottom(), 8);

    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { open_sheet(v, Sheet{sheet::ArchiveProgress{}}, cx); });
    EXPECT_TRUE(shown("archive-progress-1"));
    EXPECT_FALSE(shown("archive-progress-2"));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        close_sheet(v, cx);
        v.archive->archive_jobs.clear();
        cx.notify();
    });
    EXPECT_FALSE(shown("archive-progress-layer"));
}

TEST_F(ChromeTest, AccessQuestionSpeaksTheViewsLanguageAndTheUpdateGateCoversIt) {
    h.services.language = core::UiLanguage::Japanese;
    auto pending = std::make_shared<bool>(true);
    auto answers = std::make_shared<std::vector<bool>>();
    h.t.app().set_global(AccessQuestion{.pending = [pending] { return *pending; },
                                        .answer = [answers](bool later, kelv::WindowId, kelv::App&) { answers->push_back(later); }});
    auto updater = std::make_shared<testing::FakeUpdater>();
    updater->require_update(true);
    h.t.app().set_global(Updates{.updater = updater, .language = core::UiLanguage::English});
    auto view = h.open(temp.make_folder("start").string());
    ASSERT_TRUE(shown("update-gate"));
    EXPECT_EQ(h.t.bounds_of(h.last_window, "update-gate")->size, (kelv::Size{800, 600}));
    ASSERT_NE(node("update-gate-show"), nullptr);
    EXPECT_EQ(node("update-gate-show")->label, "View Update");
    click("access-later");
    EXPECT_TRUE(answers->empty()) << "the gate blocks the question under it";
    h.t.key(h.last_window, "ctrl-alt-l");
    EXPECT_FALSE(h.read(view).sidebar_hidden) << "the gate's window ignores keys";
    click("update-gate-show");
    ASSERT_TRUE(h.t.app().global<Updates>().window) << "the update window opens";
    EXPECT_EQ(updater->checks, std::vector<std::uint8_t>{core::check_trigger_user_required});

    updater->require_update(false);
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    EXPECT_FALSE(shown("update-gate"));
    h.t.key(h.last_window, "ctrl-alt-l");
    EXPECT_TRUE(h.read(view).sidebar_hidden) << "keys work again once the build is current";
    ASSERT_NE(node("access-later"), nullptr);
    EXPECT_EQ(node("access-later")->label, "あとで");
    EXPECT_EQ(node("access-open")->label, "システム設定を開く");
    click("access-later");
    EXPECT_EQ(*answers, std::vector<bool>{true});
}

TEST(TileSlider, APointerPositionGivesAWholeSizeAlongTheTrack) {
    struct Case {
        float x, left, width;
        std::optional<double> size;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0, 10, 100, 90},     {10, 10, 100, 90},    {110, 10, 100, 260}, {500, 10, 100, 260},
        {60, 10, 100, 175},   {35, 10, 100, 133},   // a quarter: 132.5 goes away from zero
        {60, 10, 0, std::nullopt},                  // not laid out yet
        {60, 10, -4, std::nullopt},  {nan, 10, 100, 90}, {60, 10, nan, std::nullopt}, {60, 10, inf, 90},
        {inf, 10, 100, 90},                         // no number at all, even past the right end
    };
    for (const Case& c : cases) EXPECT_EQ(tile_size_at(c.x, c.left, c.width), c.size) << c.x << " " << c.width;
}

TEST_F(ChromeTest, ADragSendsItsSizesAsItGoesAndStoresOnlyTheReleasedOne) {
    auto view = h.open(temp.make_folder("start").string());
    std::vector<core::ScreenCommand::SetTileSize> sent;
    const kelv::Subscription listening = record_tile_sizes(view, sent);
    const auto track = h.t.bounds_of(h.last_window, "status:tile-size");
    ASSERT_TRUE(track);
    const float y = track->top() + track->size.height / 2;
    h.t.mouse_down(h.last_window, {track->left(), y});
    h.t.mouse_move(h.last_window, {track->left() + track->size.width / 4, y}, kelv::MouseButton::left);
    h.t.mouse_move(h.last_window, {track->left() + track->size.width / 2, y}, kelv::MouseButton::left);
    h.t.mouse_up(h.last_window, {track->left() + track->size.width / 2, y});
    // A move without a held button after the release is no drag.
    h.t.mouse_move(h.last_window, {track->right() - 1, y});
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].size, 90);
    EXPECT_NEAR(sent[1].size, 132.5, 1);
    EXPECT_EQ(sent[2].size, 175);
    EXPECT_EQ(sent[3].size, 175);
    const std::size_t persisted = std::ranges::count_if(sent, [](const auto& s) { return s.persist; });
    EXPECT_EQ(persisted, 1u);
    EXPECT_TRUE(sent.back().persist) << "the release stores the size";
    EXPECT_EQ(h.read(view).focused_pane().settings.tile_size, 175);
}

TEST_F(ChromeTest, TheSliderTellsAssistiveProgramsItsSpanAndTheirStepsMoveItByTenWithinTheLimits) {
    auto view = h.open(temp.make_folder("start").string());
    ASSERT_TRUE(node("status:tile-size"));
    EXPECT_EQ(node("status:tile-size")->range, (kelv::AccessibleRange{90, 260, 10}));
    std::vector<core::ScreenCommand::SetTileSize> sent;
    const kelv::Subscription listening = record_tile_sizes(view, sent);
    struct Case {
        double from;
        const char* action;
        double to;
    };
    const Case cases[] = {
        {173, "increment", 183}, // no snapping to a multiple of ten
        {173, "decrement", 163}, {255, "increment", 260}, {260, "increment", 260}, {95, "decrement", 90},
    };
    for (const Case& c : cases) {
        h.dispatch(view, {core::ScreenCommand::SetTileSize{c.from, true}});
        sent.clear();
        h.t.platform_window(h.last_window).simulate_accessibility_action(node("status:tile-size")->id, c.action);
        h.t.run_until_parked();
        ASSERT_EQ(sent.size(), 1u) << c.from << " " << c.action;
        EXPECT_EQ(sent[0].size, c.to) << c.from << " " << c.action;
        EXPECT_TRUE(sent[0].persist) << "a step is stored at once";
        EXPECT_EQ(h.read(view).focused_pane().settings.tile_size, c.to);
        EXPECT_EQ(node("status:tile-size")->value, std::to_string(static_cast<int>(c.to)));
    }
}

// The bar is a 5 px track in the muted colour with the accent fill over the
// fraction of its width.
TEST(ArchiveProgressBar, EmptyAtZeroFullAtOneAndHalfwayAtAHalf) {
    kelv::TestApp t;
    const uikit::Palette palette = uikit::Palette::for_mode(false);
    const auto rgb_at = [&](double fraction, int x) {
        const kelv::WindowId w = t.open_window({200, 10}, [&palette, fraction](kelv::Window&, kelv::App&) -> kelv::AnyElement {
            return kelv::div().w(200).h(10).bg(kelv::Hsla{0, 0, 1, 1}).child(archive_progress_bar(palette, fraction));
        });
        const kelv::Window& window = t.window(w);
        const std::uint8_t* p = window.frame_pixels().data() + 2 * std::size_t(window.frame_stride()) + std::size_t(x) * 4;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    const auto hex = [](uikit::Rgba c) {
        const auto byte = [](float v) { return std::uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
        return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    };
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2) return false;
        }
        return true;
    };
    const std::uint32_t track = hex(palette.muted), fill = hex(palette.accent);
    ASSERT_FALSE(near(track, fill));
    for (int x : {10, 100, 190}) {
        EXPECT_TRUE(near(rgb_at(0, x), track)) << x << " " << std::hex << rgb_at(0, x);
        EXPECT_TRUE(near(rgb_at(1, x), fill)) << x << " " << std::hex << rgb_at(1, x);
    }
    EXPECT_TRUE(near(rgb_at(0.5, 50), fill));
    EXPECT_TRUE(near(rgb_at(0.5, 150), track));
}

TEST(StatusBarCounts, GroupDigitsAsTheLanguageWritesThem) {
    core::PaneSnapshot pane;
    pane.entry_count = 12345;
    pane.selected_count = 1234;
    const struct {
        core::UiLanguage language;
        const char* text;
    } cases[] = {
        {core::UiLanguage::English, "12,345 items · 1,234 selected"},
        {core::UiLanguage::Korean, "항목 12,345개 · 1,234개 선택"},
        {core::UiLanguage::German, "12.345 Objekte · 1.234 ausgewählt"},
        {core::UiLanguage::Spanish, "12.345 elementos · 1.234 seleccionados"},
        {core::UiLanguage::French, "12\u202F345 éléments · 1\u202F234 sélectionnés"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_counts_text(c.language, pane), c.text);
}

TEST_F(ChromeTest, StatusBarCountsItemsAndItsSliderSetsTheTileSize) {

    const auto start = temp.make_folder("start");
    temp.write_file("start/a.txt", "12345");
    temp.write_file("start/b.txt", "x");
    auto view = h.open(start.string());
    EXPECT_EQ(status_counts_text(core::UiLanguage::English, h.read(view).focused_pane()), "2 items");
    h.dispatch(view, {core::ScreenCommand::SelectRow{.index = 0}});
    EXPECT_EQ(status_counts_text(core::UiLanguage::English, h.read(view).focused_pane()), "2 items · 1 selected, 5 bytes");

    const auto track = h.t.bounds_of(h.last_window, "status:tile-size");
    ASSERT_TRUE(track);
    const kelv::Point right_end{track->right() - 0.2f, track->top() + track->size.height / 2};
    h.t.mouse_down(h.last_window, right_end);
    h.t.mouse_up(h.last_window, right_end);
    EXPECT_EQ(h.read(view).focused_pane().settings.tile_size, 260);
    EXPECT_EQ(node("status:tile-size")->value, "260");
    click("status:view:gallery");
    EXPECT_EQ(h.read(view).focused_pane().settings.mode, core::ViewMode::gallery);
}

TEST_F(ChromeTest, TheViewModeButtonsRunColumnsToGalleryAndTheCurrentOneLeavesTheStorageView) {
    auto view = h.open(home.string());
    const char* order[] = {"columns", "icons", "list", "details", "grouped", "gallery"};
    float last_x = -1;
    for (const char* name : order) {
        const auto bounds = h.t.bounds_of(h.last_window, std::string("status:view:") + name);
        ASSERT_TRUE(bounds) << name;
        EXPECT_GT(bounds->origin.x, last_x) << name;
        EXPECT_EQ(bounds->size.width, 26) << name;
        last_x = bounds->origin.x;
    }
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.storage_view = true;
        cx.notify();
    });
    // The current mode again brings the listing back.
    click("status:view:details");
    EXPECT_FALSE(h.read(view).storage_view);
    EXPECT_EQ(h.read(view).focused_pane().settings.mode, core::ViewMode::details);
}

TEST_F(ChromeTest, TheTransferItemOpensTheTransferQueueWhichCanBeClosed) {
    auto view = h.open(home.string());
    EXPECT_EQ(node("status:transfer")->label, "Transfer Queue");
    click("status:transfer");
    ASSERT_TRUE(h.read(view).sheet);
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Transfers>());
    ASSERT_TRUE(shown("dialog-confirm")) << "the queue's card can be closed";
    click("dialog-confirm");
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(ChromeTest, TheBarsKeepTheirLaidOutWidthsWithoutRepaintingAnUnchangedFrame) {
    EXPECT_FALSE(width_changed(100.5f, 100));
    EXPECT_FALSE(width_changed(99.5f, 100));
    EXPECT_TRUE(width_changed(100.6f, 100));
    EXPECT_TRUE(width_changed(1, 0)) << "the first measure";

    auto view = h.open(home.string());
    const auto bar = h.t.bounds_of(h.last_window, "command-bar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(command_bar_width(h.read(view), h.t.app()), static_cast<std::int32_t>(std::lround(bar->size.width)));

    // A frame that changes nothing repaints neither band the probes measure.
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    const auto strip = h.t.bounds_of(h.last_window, "tabs");
    ASSERT_TRUE(strip);
    for (const kelv::PixelRect& painted : h.t.window(h.last_window).last_damage().rects) {
        for (const kelv::Bounds& band : {*strip, *bar}) {
            EXPECT_TRUE(painted.y >= band.bottom() || painted.y + painted.height <= band.top())
                << "painted " << painted.x << "," << painted.y << " " << painted.width << "x" << painted.height;
        }
    }
    EXPECT_FALSE(h.t.window(h.last_window).last_damage().full);

    // A narrower window: the bars follow one frame later.
    h.t.platform_window(h.last_window).simulate_resize({700, 600});
    h.t.run_until_parked();
    const auto narrower = h.t.bounds_of(h.last_window, "command-bar");
    ASSERT_TRUE(narrower);
    EXPECT_LT(narrower->size.width, bar->size.width);
    EXPECT_EQ(*bars(view).command_bar_cell, static_cast<std::int32_t>(std::lround(narrower->size.width)));
    EXPECT_FLOAT_EQ(*bars(view).tab_strip_width, h.t.bounds_of(h.last_window, "tabs")->size.width);
}

TEST_F(ChromeTest, CommandBarLabelsFollowTheWindowsWidthAndCopyToCopiesTheSelectionIntoTheOtherPane) {
    const std::filesystem::path start = temp.make_folder("start");
    const std::filesystem::path other = temp.make_folder("start/other");
    std::ofstream(start / "a.txt") << "a";
    auto view = h.open(start.string());
    const auto width_of = [&](std::string_view id) { return h.t.bounds_of(h.last_window, id)->size.width; };
    // 800 px hold the icons only.
    ASSERT_TRUE(shown("cmd:sort"));
    EXPECT_FLOAT_EQ(width_of("cmd:sort"), 30);
    EXPECT_FALSE(shown("cmd:copy-to")) << "one pane has nowhere to copy to";

    // Two panes, the second at "other"; the first pane's a.txt selected.
    h.dispatch(view, {core::ScreenCommand::SetLayout{core::PaneLayout::columns2}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{1}});
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    h.dispatch(view, {core::ScreenCommand::FocusPane{0}});
    const std::vector<std::string> names = h.row_names(view);
    const auto a = std::ranges::find(names, "a.txt");
    ASSERT_NE(a, names.end());
    h.dispatch(view, {core::ScreenCommand::SelectRow{static_cast<std::uint64_t>(a - names.begin())}});

    // Wide enough for full labels: the labelled buttons grow to their texts.
    h.t.platform_window(h.last_window).simulate_resize({1600, 600});
    h.t.run_until_parked();
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    EXPECT_GT(width_of("cmd:sort"), 60);
    EXPECT_GT(width_of("cmd:copy-to"), 100) << "Copy to 'other'";
    click("cmd:copy-to");
    std::string copied;
    std::getline(std::ifstream(other / "a.txt"), copied);
    EXPECT_EQ(copied, "a");
    EXPECT_TRUE(std::filesystem::exists(start / "a.txt")) << "a copy, not a move";

    h.t.platform_window(h.last_window).simulate_resize({700, 600});
    h.t.run_until_parked();
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    EXPECT_FLOAT_EQ(width_of("cmd:sort"), 30);
    EXPECT_FLOAT_EQ(width_of("cmd:copy-to"), 30);
}

} // namespace
} // namespace vorna::ui
