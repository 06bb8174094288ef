// The Content Index Settings sheet clicked through the window: its cards,
// their add and remove controls, the live switch, and two windows editing
// one settings file.
#include <gtest/gtest.h>

#include <fstream>

#include "core/stores/index_settings.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"
#include "ui/sheets/index_cards.h"
#include "ui/sheets/index_settings_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/about_window.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/windows.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;
using vorna::testing::TempFolder;

class IndexSettingsSheetTest : public ::testing::Test {
  protected:
    TempFolder temp;
    ScopedEnv home_env{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};
    std::filesystem::path settings_file = temp / "data/explorer/index-settings.json";

    kelv::Entity<ExplorerView> open_sheet_in_window() {
        auto view = h.open(temp.make_folder("place").string());
        // Tall enough that the folder cards lie above the panel's fold.
        h.t.window(h.last_window).platform_window().resize({800, 760});
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:index", cx); });
        return view;
    }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    void click(std::string_view id) { h.t.click_id(h.last_window, id); }
    core::IndexSettings saved() { return core::IndexSettings::load_or_default(settings_file).value(); }
    void pick(std::vector<std::filesystem::path> folders) {
        h.t.platform().next_paths_answer = std::optional<std::vector<std::filesystem::path>>{std::move(folders)};
    }
};

TEST_F(IndexSettingsSheetTest, TheSearchOptionOpensTheSheetWithItsEmptyCardsAndGuide) {
    auto view = open_sheet_in_window();
    ASSERT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::IndexSettings>());
    for (std::string_view id :
         {"index:panel", "index:guide", "index:live", "index:add", "index:add-ex", "index:add-pattern", "index:close"})
        EXPECT_TRUE(shown(id)) << id;
    EXPECT_FALSE(shown("index:rebuild")) << "nothing is indexed yet";
    // The built-in patterns, in their order, each with its remove button.
    EXPECT_TRUE(shown("index:pattern:0") && shown("index:pattern-x:7"));
    EXPECT_FALSE(shown("index:pattern:8"));
    click("index:close");
    EXPECT_FALSE(h.read(view).sheet);
}

TEST_F(IndexSettingsSheetTest, PickedFoldersAreAddedSavedListedByPositionAndRemoved) {
    auto view = open_sheet_in_window();
    const std::string docs = temp.make_folder("docs").string();
    const std::string notes = temp.make_folder("notes").string();
    pick({docs + "/", notes, docs});
    click("index:add");
    EXPECT_EQ(saved().folders, (std::vector<std::string>{docs, notes})) << "trailing slash dropped, repeat refused";
    EXPECT_TRUE(saved().onboarded);
    EXPECT_TRUE(shown("index:folder:1") && shown("index:rebuild"));
    EXPECT_FALSE(shown("index:guide"));

    pick({temp.make_folder("docs/old").string()});
    click("index:add-ex");
    EXPECT_EQ(saved().excluded, std::vector<std::string>{docs + "/old"});
    EXPECT_TRUE(shown("index:ex:0"));

    click("index:folder-x:0");
    EXPECT_EQ(saved().folders, std::vector<std::string>{notes});
    click("index:ex-x:0");
    EXPECT_TRUE(saved().excluded.empty());
    // The pattern card lies below the panel's fold; its buttons call the same removal.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { remove_index_entry(v, "node_modules", true, cx); });
    EXPECT_EQ(saved().patterns.front(), "DerivedData") << "the pattern, not a folder, was removed";
}

TEST_F(IndexSettingsSheetTest, EnterInThePatternFieldAddsByFormAndRefusedTextStays) {
    auto view = open_sheet_in_window();
    const auto type = [&](std::string text) {
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx&) { v.sheets->sheet_inputs[0]->set_text(text); });
        h.t.key(h.last_window, "enter");
        return h.read(view).sheets->sheet_inputs[0]->text();
    };
    EXPECT_EQ(type("  /srv/cache  "), "");
    EXPECT_EQ(type("a//b/"), "");
    EXPECT_EQ(type("*.log"), "");
    for (std::string refused : {"./build", "a/../b", "*", "*/**"})
        EXPECT_EQ(type(refused), refused);
    ASSERT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::IndexSettings>()) << "Enter keeps the sheet";
    EXPECT_EQ(saved().excluded, std::vector<std::string>{"/srv/cache"});
    const std::vector<std::string> patterns = saved().patterns;
    EXPECT_EQ(std::vector(patterns.end() - 2, patterns.end()), (std::vector<std::string>{"a/b", "*.log"}));
}

TEST_F(IndexSettingsSheetTest, TheLiveSwitchSavesOnlyAChange) {
    auto view = open_sheet_in_window();
    click("index:live");
    EXPECT_FALSE(saved().live);
    EXPECT_FALSE(h.read(view).index_edits->index_settings.live);
    std::filesystem::remove(settings_file);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { set_live_indexing(v, false, cx); });
    EXPECT_FALSE(std::filesystem::exists(settings_file)) << "the same state saves nothing";
}

TEST_F(IndexSettingsSheetTest, TwoWindowsEditingAtOnceKeepEachOthersChanges) {
    auto a = h.open(temp.make_folder("a").string());
    const kelv::WindowId window_a = h.last_window;
    auto b = h.open(temp.make_folder("b").string());
    h.t.app().set_global(Views{{{window_a, a.downgrade()}, {h.last_window, b.downgrade()}}});
    // B removed a pattern before A saved; neither has seen the other yet.
    h.update(b, [](ExplorerView& v, ExplorerView::Cx&) { update_index_scope(v, "Pods", true, false); });
    h.update(a, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        update_index_scope(v, (temp / "a").string(), false, true);
        update_index_scope(v, "*.bak", true, true);
        save_index_settings(v, cx);
    });
    h.update(b, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        update_index_scope(v, (temp / "b").string(), false, true);
        save_index_settings(v, cx);
    });
    const core::IndexSettings file = saved();
    EXPECT_EQ(file.folders, (std::vector<std::string>{(temp / "a").string(), (temp / "b").string()}));
    EXPECT_EQ(std::ranges::count(file.patterns, "*.bak"), 1);
    EXPECT_EQ(std::ranges::count(file.patterns, "Pods"), 0);
    EXPECT_EQ(h.read(a).index_edits->index_settings, file) << "B's save made A reload";
}

TEST_F(IndexSettingsSheetTest, ASavedExclusionReRunsTheSavingWindowsShownSearchAtOnce) {
    const std::string place = temp.make_folder("place").string();
    temp.write_file("place/report a.txt", "a");
    temp.write_file("place/deep/report b.txt", "b");
    auto view = h.open(place);
    std::vector<std::vector<std::string>> excluded;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.search_view.update(cx, [&](SearchView& s, SearchView::Cx&) {
            s.start_worker = [&](core::SearchJob job) {
                excluded.push_back(job.excluded);
                core::ui_search_worker(std::move(job));
            };
        });
        set_search_query(v, "report", cx);
    });
    h.t.advance_clock(std::chrono::milliseconds(300));
    h.t.run_until_parked();
    ASSERT_EQ(excluded.size(), 1u);
    // No clock moves: the window does not wait for its next look at the file.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) { add_index_exclusion(v, place + "/deep", cx); });
    ASSERT_EQ(excluded.size(), 2u);
    EXPECT_EQ(excluded[1].front(), place + "/deep");
}

TEST_F(IndexSettingsSheetTest, AReloadKeepsUnsavedEditsAndAnUnreadableFileIsNeverOverwritten) {
    auto view = h.open(temp.make_folder("place").string());
    std::filesystem::create_directories(settings_file.parent_path());
    std::ofstream(settings_file) << R"({"folders": ["/outside"], "patterns": ["x"]})";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx&) {
        update_index_scope(v, "/mine", false, true);
        reload_index_settings(v);
    });
    EXPECT_EQ(h.read(view).index_edits->index_settings.folders, (std::vector<std::string>{"/outside", "/mine"}));
    EXPECT_EQ(h.read(view).index_edits->index_settings.patterns, std::vector<std::string>{"x"});

    std::ofstream(settings_file) << "{ not json";
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        update_index_scope(v, "/more", false, true);
        save_index_settings(v, cx);
        reload_index_settings(v);
    });
    std::ifstream in(settings_file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{ not json");
    EXPECT_EQ(std::ranges::count(h.read(view).index_edits->index_settings.folders, "/more"), 1) << "the edit is kept";
}

// A real index run over two folders: each folder's card line shows its own
// count under the sheet's total, with a full bar.
TEST(IndexSettingsSheetProgress, EachIndexedFolderShowsItsOwnProgressUnderTheTotal) {
    using namespace std::chrono_literals;
    TempFolder temp;
    ScopedEnv home_env{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data", {.background_threads = 2}};
    const std::string a = temp.make_folder("a").string();
    const std::string b = temp.make_folder("b").string();
    temp.write_file("a/one.txt", "words");
    temp.write_file("a/two.txt", "words");
    temp.write_file("b/three.txt", "words");
    h.t.app().set_global(AboutHost{.about = std::nullopt, .language = core::UiLanguage::English});
    auto indexing = std::make_shared<ContentIndexing>();
    spawn_content_indexing(h.t.app(), indexing, temp / "data", h.services.fs);
    auto view = h.open(temp.make_folder("place").string());
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        select_search_option(v, "scope:index", cx);
        apply_picked_index_folders(v, {a, b}, false, cx);
    });
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (indexing->index_progress() != content::IndexProgress{content::index_progress::Indexed{3}} ||
           indexing->tracker().pending(true)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run did not end";
        h.t.advance_clock(120ms);
        h.t.run_until_parked();
    }
    // The harness's windows are not in the program's window list, which the poll redraws.
    h.update(view, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    const kelv::Element* status = h.t.window(h.last_window).element_by_id("index:status");
    ASSERT_NE(status, nullptr);
    for (const auto& [id, label] : {std::pair{"index:folder-progress:0", a + " Indexed · 2 files"},
                                    std::pair{"index:folder-progress:1", b + " Indexed · 1 file"}}) {
        const kelv::Element* block = h.t.window(h.last_window).element_by_id(id);
        ASSERT_NE(block, nullptr) << id;
        ASSERT_TRUE(block->accessibility) << id;
        EXPECT_EQ(block->accessibility->label, label);
    }
    indexing->stop();
    h.t.advance_clock(5s);
    h.t.run_until_parked();
}

TEST(IndexCards, TheBarFollowsTheFoldersStateAndTheSheetItsWindow) {
    using core::ProgressState;
    const struct {
        core::FolderProgress progress;
        std::optional<float> fraction;
    } cases[] = {
        {{.state = ProgressState::indexing, .done = 50, .total = 200}, 0.25f},
        {{.state = ProgressState::indexing, .done = 300, .total = 200}, 1.0f},
        {{.state = ProgressState::indexing, .done = 3, .total = 0}, std::nullopt},
        {{.state = ProgressState::done, .files = 4}, 1.0f},
        {{.state = ProgressState::paused}, std::nullopt},
        {{.state = ProgressState::waiting}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder_progress_fraction(c.progress), c.fraction);
    EXPECT_EQ(sheet::index_settings_width(500), 480);
    EXPECT_EQ(sheet::index_settings_width(700), 604);
    EXPECT_EQ(sheet::index_settings_width(1000), 680);
    EXPECT_EQ(sheet::index_panel_height(300), 180);
    EXPECT_EQ(sheet::index_panel_height(800), 600);
    EXPECT_EQ(sheet::index_panel_height(1200), 760);
}

} // namespace
} // namespace vorna::ui
