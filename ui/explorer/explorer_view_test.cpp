#include "ui/explorer/explorer_view.h"
#include "ui/explorer/effects.h"
#include "ui/explorer/background_tasks.h"

#include <cerrno>
#include <gtest/gtest.h>

#include <chrono>

#include "core/view_state/view_state_file.h"
#include "kelv/window/window.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/launch_requests.h"
#include "ui/explorer/remote_connect.h"
#include "ui/listing/listing_requests.h"
#include "ui/listing/listing_state.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/new_folder_sheet.h"
#include "ui/sheets/sheet_host.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

core::Location folder_location(const std::filesystem::path& path) {
    return core::Location{core::Location::Folder{path.string()}};
}

// ---- construction ------------------------------------------------------------------

struct StateFilesCase {
    const char* name;
    std::optional<std::string> view_state, shortcuts, sidebar;
    bool shared;
    core::ShortcutProfile profile;
    float sidebar_width;
    std::set<std::string> collapsed;
};

TEST(ExplorerViewConstruction, StateFilesMissingMalformedOrPartialFallBackWithoutStoppingTheWindow) {
    const StateFilesCase cases[] = {
        {"missing", std::nullopt, std::nullopt, std::nullopt, false, core::ShortcutProfile::windows, 224, {}},
        {"malformed", "{", "[1,", "{\"width\":", false, core::ShortcutProfile::windows, 224, {}},
        {"empty", "", "", "", false, core::ShortcutProfile::windows, 224, {}},
        {"partial", R"({"shared":true})", R"({"profile":"mac"})", R"({"width":1000})", true,
         core::ShortcutProfile::mac, 300, {}},
        {"narrow, sections", std::nullopt, std::nullopt, R"({"width":100,"collapsed":"b,a,b, c,"})", false,
         core::ShortcutProfile::windows, 180, {"a", "b", " c"}},
    };
    for (const StateFilesCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto explorer = temp.make_folder("data/explorer");
        if (c.view_state) temp.write_file("data/explorer/view-state.json", *c.view_state);
        if (c.shortcuts) temp.write_file("data/explorer/shortcuts.json", *c.shortcuts);
        if (c.sidebar) temp.write_file("data/explorer/sidebar.json", *c.sidebar);
        const auto home = temp.make_folder("home");
        ScopedEnv env("HOME", home.string());
        ExplorerHarness h(temp / "data");
        auto view = h.open(std::nullopt);
        const ExplorerView& v = h.read(view);
        EXPECT_EQ(v.screen.view_state.shared, c.shared);
        EXPECT_EQ(v.shortcuts.profile, c.profile);
        EXPECT_FLOAT_EQ(v.sidebar_width, c.sidebar_width);
        EXPECT_EQ(v.sidebar_collapsed, c.collapsed);
        EXPECT_EQ(h.location(view), home.string()) << "no start folder: the home folder";
        EXPECT_FALSE(v.sheet.has_value()) << "state files are never reported";
    }
}

TEST(ExplorerViewConstruction, HomeUnsetOrEmptyStartsAtTheRootAndAParkedSessionBeatsTheStartFolder) {
    TempFolder temp;
    for (std::optional<std::string> home : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ScopedEnv env("HOME", home);
        ExplorerHarness h(temp / "data");
        auto view = h.open(std::nullopt);
        EXPECT_EQ(h.location(view), "/");
        EXPECT_EQ(h.read(view).home_folder, "/");
        EXPECT_FALSE(h.read(view).screen.home.has_value());
    }

    ExplorerHarness h(temp / "data");
    const auto parked_folder = temp.make_folder("parked");
    Parked::push(h.t.app(), ParkedSession{core::ExplorerWorkspace::make(folder_location(parked_folder))});
    auto first = h.open(temp.make_folder("start").string());
    EXPECT_EQ(h.location(first), parked_folder.string());
    auto second = h.open(temp.make_folder("start").string());
    EXPECT_EQ(h.location(second), (temp / "start").string()) << "a session is taken once";
    EXPECT_EQ(h.read(first).hub, h.read(second).hub) << "one transfer hub for the process";
    EXPECT_EQ(h.read(first).hub->live_views().size(), 2u);
}

// ---- listing -----------------------------------------------------------------------

TEST(ExplorerViewListing, ListsRealFoldersAndDropsAnAnswerToAnOlderRequest) {
    TempFolder temp;
    temp.write_file("a/one.txt", "1");
    temp.write_file("b/two.txt", "2");
    temp.write_file("b/three.txt", "3");
    ExplorerHarness h(temp / "data");
    auto view = h.open((temp / "a").string());
    EXPECT_EQ(h.row_names(view), std::vector<std::string>{"one.txt"});

    // Both listings start before either arrives; the older one arrives first.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.dispatch({core::ScreenCommand::Navigate{folder_location(temp / "a")}}, cx);
        v.dispatch({core::ScreenCommand::Navigate{folder_location(temp / "b")}}, cx);
    });
    EXPECT_EQ(h.location(view), (temp / "b").string());
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"three.txt", "two.txt"}));

    const std::uint64_t tab = h.read(view).screen.focused_tab_id();
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        on_listing(v, {core::ScreenCommand::ListingLoaded{{core::Entry::make((temp / "a/one.txt").string(), true)},
                                                           {{"stale-key", {"red"}}}, tab, 1}},
                      cx);
    });
    EXPECT_EQ(h.row_names(view), (std::vector<std::string>{"three.txt", "two.txt"})) << "a stale listing is dropped";
    EXPECT_TRUE(h.read(view).effects->listing_tags->contains("stale-key")) << "its tags still update the cache";
}

// ---- saving ------------------------------------------------------------------------

TEST(ExplorerViewSaving, TwoWindowsMergeTheirViewSettingsAndRemotePlacesStayInMemory) {
    TempFolder temp;
    const auto x = temp.make_folder("x");
    const auto y = temp.make_folder("y");
    const auto remote = temp.make_folder("remote");
    ExplorerHarness h(temp / "data");
    h.services.on_remote_place = [&](const core::Location& location) {
        const auto* folder = std::get_if<core::Location::Folder>(&location.place);
        return folder != nullptr && folder->path.starts_with(remote.string());
    };
    auto one = h.open(x.string());
    auto two = h.open(y.string());
    h.dispatch(one, {core::ScreenCommand::SetViewMode{core::ViewMode::icons}});
    h.dispatch(two, {core::ScreenCommand::SortBy{core::ListColumn::size}});

    const core::ViewState stored = core::load_view_state(temp / "data/explorer/view-state.json");
    EXPECT_EQ(stored.settings_for(x.string()).mode, core::ViewMode::icons);
    EXPECT_EQ(stored.settings_for(y.string()).sort_key, core::ListColumn::size);
    EXPECT_EQ(h.read(two).screen.view_state.settings_for(x.string()).mode, core::ViewMode::icons)
        << "window two now shows window one's saved setting";

    // A remote folder's settings are used and kept, never written.
    h.dispatch(two, {core::ScreenCommand::Navigate{folder_location(remote)}});
    h.dispatch(two, {core::ScreenCommand::SetViewMode{core::ViewMode::list}});
    EXPECT_EQ(h.read(two).screen.view_state.settings_for(remote.string()).mode, core::ViewMode::list);
    h.dispatch(two, {core::ScreenCommand::SortBy{core::ListColumn::name}});
    EXPECT_EQ(h.read(two).screen.view_state.settings_for(remote.string()).mode, core::ViewMode::list)
        << "survives the window's own saves";
    const std::string file = vorna::testing::read_file(temp / "data/explorer/view-state.json");
    EXPECT_EQ(file.find("remote"), std::string::npos) << file;
    const std::string workspace = vorna::testing::read_file(temp / "data/explorer/workspace.json");
    EXPECT_NE(workspace.find(y.string()), std::string::npos);
    EXPECT_EQ(workspace.find("remote"), std::string::npos) << workspace;
}

TEST(ExplorerViewSaving, AnUnreadableViewStateIsSetAsideOnceAndSavingGoesOn) {
    TempFolder temp;
    const auto x = temp.make_folder("x");
    temp.write_file("data/explorer/view-state.json", "{ not json");
    ExplorerHarness h(temp / "data");
    auto view = h.open(x.string());
    h.dispatch(view, {core::ScreenCommand::SetViewMode{core::ViewMode::gallery}});
    EXPECT_EQ(vorna::testing::read_file(temp / "data/explorer/.view-state.json.unreadable"), "{ not json");
    EXPECT_EQ(core::load_view_state(temp / "data/explorer/view-state.json").settings_for(x.string()).mode,
              core::ViewMode::gallery);
}

// ---- messages and notices ----------------------------------------------------------

TEST(ExplorerViewMessages, FiveMessagesBehindASheetLoseTheFirstAndComeOutOneAtATime) {
    TempFolder temp;
    ExplorerHarness h(temp / "data");
    auto view = h.open(temp.make_folder("x").string());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        open_sheet(v, Sheet{sheet::NewFolder{}}, cx);
        for (int i = 1; i <= 5; ++i)
            present_message(v, "title " + std::to_string(i), "detail", cx);
    });
    EXPECT_TRUE(h.read(view).sheet->is<sheet::NewFolder>());
    EXPECT_EQ(h.read(view).sheets->pending_messages.waiting().size(), 4u);

    std::vector<std::string> shown;
    for (int i = 0; i < 5; ++i) {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
        h.t.window(h.last_window).draw(); // the sheet layer opens the next message at a frame
        const auto& sheet = h.read(view).sheet;
        if (!sheet) break;
        shown.push_back(sheet->get<sheet::Message>().title);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"title 2", "title 3", "title 4", "title 5"}));

    // With no sheet open a message shows at once.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { present_message(v, "now", "x", cx); });
    EXPECT_EQ(h.read(view).sheet->get<sheet::Message>().title, "now");
}

TEST(ExplorerViewMessages, ANoticeLastsFourSecondsAndANewerOneItsOwnFourSeconds) {
    TempFolder temp;
    ExplorerHarness h(temp / "data");
    auto view = h.open(temp.make_folder("x").string());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { show_notice(v, "first", cx); });
    EXPECT_TRUE(h.t.bounds_of(h.last_window, "notice").has_value());
    h.t.advance_clock(std::chrono::seconds(3));
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { show_notice(v, "second", cx); });
    h.t.advance_clock(std::chrono::seconds(2));
    EXPECT_EQ(h.read(view).sheets->notice, "second") << "the first notice's timer leaves the newer one alone";
    h.t.advance_clock(std::chrono::seconds(2));
    EXPECT_FALSE(h.read(view).sheets->notice.has_value());
    EXPECT_FALSE(h.t.bounds_of(h.last_window, "notice").has_value());
}

// ---- root layout and launch requests ---------------------------------------------------

TEST(ExplorerViewLayout, TheRootCarriesItsIdTheExplorerKeyContextAndTheViewsFocus) {
    TempFolder temp;
    ExplorerHarness h(temp / "data");
    auto view = h.open(temp.make_folder("x").string());
    kelv::Window& window = h.t.window(h.last_window);
    EXPECT_TRUE(h.t.bounds_of(h.last_window, "explorer").has_value());
    EXPECT_EQ(h.t.bounds_of(h.last_window, "explorer")->size.width, 800);
    h.read(view).focus_handle.focus(window);
    h.t.run_until_parked();
    EXPECT_EQ(window.key_context_path(), std::vector<std::string>{"Explorer"});
    EXPECT_GT(h.read(view).render_count, 0u);
    EXPECT_EQ(h.read(view).window_id, h.last_window);
}

TEST(ExplorerViewLaunchRequests, ARevealedItemFarDownItsFolderIsScrolledIntoView) {
    TempFolder temp;
    for (int i = 0; i < 300; ++i) temp.write_file("many/f" + std::to_string(1000 + i) + ".txt", "");
    const auto last = temp.write_file("many/zz-last.txt", "z");
    ExplorerHarness h(temp / "data");
    auto view = h.open(temp.path().string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_launch_request(v, {LaunchRequest::Kind::Reveal, last.string()}, cx);
    });
    h.t.run_until_parked();
    ASSERT_EQ(h.read(view).screen.active_tab_snapshot(), std::vector<std::string>{last.string()});
    const auto [first_shown, past_shown] = focused_pane_listing(h.read(view)).listing_scroll.visible_items();
    EXPECT_GT(focused_pane_listing(h.read(view)).listing_scroll.scroll().offset().y, 0.f);
    EXPECT_LE(first_shown, 300u);
    EXPECT_GT(past_shown, 300u) << "the revealed last row is in view";
}

TEST(ExplorerViewLaunchRequests, RevealSelectsOpenAlsoOpensAndAPlainFolderGetsANewTab) {
    TempFolder temp;
    const auto file = temp.write_file("docs/report.txt", "r");
    const auto folder = temp.make_folder("photos");
    ExplorerHarness h(temp / "data");
    std::vector<std::string> opened;
    h.services.open_item = [&](const std::string& path, OpenFailed) -> std::expected<void, base::OsError> {
        opened.push_back(path);
        return {};
    };
    auto view = h.open(temp.path().string());

    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_launch_request(v, {LaunchRequest::Kind::Reveal, file.string()}, cx);
    });
    EXPECT_EQ(h.location(view), (temp / "docs").string());
    EXPECT_EQ(h.read(view).screen.active_tab_snapshot(), std::vector<std::string>{file.string()});
    EXPECT_TRUE(opened.empty()) << "a reveal opens nothing";
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_launch_request(v, {LaunchRequest::Kind::Open, file.string()}, cx);
    });
    EXPECT_EQ(opened, std::vector<std::string>{file.string()});

    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        apply_launch_request(v, {LaunchRequest::Kind::Plain, folder.string()}, cx);
        apply_launch_request(v, {LaunchRequest::Kind::Plain, (temp / "gone").string()}, cx);
    });
    EXPECT_EQ(h.read(view).screen.workspace.panes[0].tabs.size(), 2u) << "a path that is gone changes nothing";
    EXPECT_EQ(h.location(view), folder.string());
}

TEST(ExplorerViewLaunchRequests, AFailedOpenShowsTheTwoLineMessage) {
    TempFolder temp;
    const auto file = temp.write_file("a.txt", "a");
    ExplorerHarness h(temp / "data");
    h.services.open_item = [](const std::string&, OpenFailed) -> std::expected<void, base::OsError> {
        return std::unexpected(base::OsError::os(ENOENT));
    };
    auto view = h.open(temp.path().string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        open_launch_request(v, {LaunchRequest::Kind::Open, file.string()}, cx);
    });
    const auto& message = h.read(view).sheet->get<sheet::Message>();
    EXPECT_EQ(message.title, "Cannot Open");
    // The failure reads in the window's language, the system's text after it.
    EXPECT_EQ(message.detail, file.string() + "\nThe item could not be found. (No such file or directory, os error 2)");
    EXPECT_FALSE(std::filesystem::exists(temp / "data/explorer/recents.json")) << "no recents entry";
}

} // namespace
} // namespace vorna::ui
