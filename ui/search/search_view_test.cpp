// The window's search with the kelv test platform: real folders, the real
// worker run inline so that its hits wait when the typing pause is over.
#include "ui/search/search_view.h"

#include <gtest/gtest.h>

#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "ui/chrome/chrome_view.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/search/search_requests.h"
#include "ui/shell/content_indexing_loop.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using vorna::testing::TempFolder;

class SearchWindowTest : public ::testing::Test {
protected:
    TempFolder temp;
    // The content index's service starts on the background threads.
    ExplorerHarness h{temp / "data", {.background_threads = 2}};
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::uint32_t>> opened_at_page;

    kelv::Entity<ExplorerView> open(const std::filesystem::path& folder, SearchWorkerStarter worker = core::ui_search_worker) {
        h.services.open_item = [this](const std::string& path, OpenFailed) -> std::expected<void, base::OsError> {
            opened.push_back(path);
            return {};
        };
        h.services.open_item_at_page = [this](const std::string& path,
                                              std::uint32_t page) -> std::expected<void, base::OsError> {
            opened_at_page.emplace_back(path, page);
            return {};
        };
        auto view = h.open(folder.string());
        h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
            v.search_view.update(cx, [&](SearchView& s, SearchView::Cx&) { s.start_worker = std::move(worker); });
        });
        return view;
    }
    void type(std::string_view text) {
        h.t.click_id(h.last_window, "search:input");
        h.t.type_text(h.last_window, text);
    }
    void settle() {
        h.t.advance_clock(std::chrono::milliseconds(300));
        h.t.run_until_parked();
    }
    const kelv::AccessibilityNode* node(std::string_view id) {
        for (const kelv::AccessibilityNode& n : h.t.window(h.last_window).accessibility_tree().nodes) {
            if (n.element_id == id) return &n;
        }
        return nullptr;
    }
    std::string label(std::string_view id) {
        const kelv::AccessibilityNode* found = node(id);
        return found != nullptr ? found->label : std::string("<missing ") + std::string(id) + ">";
    }
    bool shown(std::string_view id) { return h.t.bounds_of(h.last_window, id).has_value(); }
    const SearchView& search(const kelv::Entity<ExplorerView>& view) { return h.read(view).search_view.read(h.t.app()); }
    void double_click(std::string_view id) {
        const kelv::Bounds at = *h.t.bounds_of(h.last_window, id);
        const kelv::Point centre{at.origin.x + at.size.width / 2, at.origin.y + at.size.height / 2};
        h.t.mouse_down(h.last_window, centre, kelv::MouseButton::left, 1);
        h.t.mouse_up(h.last_window, centre, kelv::MouseButton::left, 1);
        h.t.mouse_down(h.last_window, centre, kelv::MouseButton::left, 2);
        h.t.mouse_up(h.last_window, centre, kelv::MouseButton::left, 2);
    }
};

TEST_F(SearchWindowTest, TheLastTextOfABurstSearchesAfterThePauseAndTheHitsShowUnderTheHeader) {
    const auto start = temp.make_folder("start");
    temp.write_file("start/report one.txt", "a");
    temp.write_file("start/deep/report two.pdf", "b");
    temp.write_file("start/other.txt", "c");
    temp.write_file("start/kept out/report three.txt", "d");
    temp.write_file("data/explorer/index-settings.json",
                    R"({"folders": [], "excluded": [")" + (start / "kept out").string() + R"("]})");
    int started = 0;
    auto view = open(start, [&](core::SearchJob job) {
        ++started;
        core::ui_search_worker(std::move(job));
    });
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.dispatch({core::ScreenCommand::SelectRow{.index = 0}}, cx);
    });
    ASSERT_FALSE(h.read(view).screen.active_tab_snapshot().empty());
    type("rep");
    h.t.advance_clock(std::chrono::milliseconds(60));
    h.t.run_until_parked();
    type("ort");
    h.t.advance_clock(std::chrono::milliseconds(60));
    h.t.run_until_parked();
    EXPECT_EQ(started, 0) << "every keystroke restarts the pause";
    EXPECT_EQ(h.read(view).focused_pane().filter, "");
    settle();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(h.read(view).screen.active_tab_snapshot().empty()) << "the start clears the folder's selection";
    EXPECT_EQ(label("search:row:0"), "report one.txt");
    EXPECT_EQ(label("search:row:1"), "report two.pdf");
    EXPECT_FALSE(shown("search:row:2")) << "an excluded folder of the index is not searched";
    EXPECT_EQ(label("search:status"), "2 results");
    EXPECT_EQ(label("search:scope-label"), "start and Subfolders");
    EXPECT_FALSE(shown("search:stop")) << "done";
    EXPECT_FALSE(shown("reach:all")) << "a name search has no reach";
    EXPECT_EQ(h.read(view).search_state.running, false);

    // Spaces only end the search at once.
    for (int i = 0; i < 6; ++i) h.t.key(h.last_window, "backspace");
    h.t.type_text(h.last_window, "  ");
    EXPECT_FALSE(search(view).results);
    EXPECT_FALSE(shown("search:header"));
}

TEST_F(SearchWindowTest, StopKeepsTheHitsAndShowsTheCountThenCloseListsTheFolderAgain) {
    const auto start = temp.make_folder("start");
    temp.write_file("start/alpha.txt", "a");
    std::optional<core::SearchJob> held;
    auto view = open(start, [&](core::SearchJob job) { held = std::move(job); });
    type("alpha");
    settle();
    ASSERT_TRUE(held);
    held->results(core::SearchHitsMessage{{{.hit = {.entry = core::Entry::make((start / "alpha.txt").string(), true)}}}});
    settle();
    ASSERT_TRUE(shown("search:stop"));
    EXPECT_TRUE(h.read(view).search_state.running);
    h.t.click_id(h.last_window, "search:stop");
    EXPECT_TRUE(held->cancel->load());
    EXPECT_FALSE(shown("search:stop"));
    EXPECT_EQ(search(view).results->status, SearchRunStatus::Stopped);
    EXPECT_FALSE(h.read(view).search_state.running) << "a stopped search is not running";
    EXPECT_TRUE(shown("search:row:0"));

    h.t.click_id(h.last_window, "search:close");
    EXPECT_FALSE(shown("search:header"));
    EXPECT_EQ(h.read(view).search_state.query, "");
    EXPECT_EQ(h.read(view).chrome.read(h.t.app()).search_input->text(), "");
    EXPECT_EQ(h.row_names(view), std::vector<std::string>{"alpha.txt"});
}

TEST_F(SearchWindowTest, HitsOpenSelectRevealAndADocumentHitOpensAtItsPage) {
    const auto start = temp.make_folder("start");
    const std::string pdf = temp.write_file("start/sub/a #1 %.pdf", "x").string();
    const std::string plain = temp.write_file("start/sub/a.txt", "x").string();
    const std::string folder = temp.make_folder("start/a folder").string();
    auto view = open(start, [&](core::SearchJob job) {
        job.results(core::SearchHitsMessage{{
            {.hit = {.entry = core::Entry::make(pdf, true), .detail = "the a", .page = 3}},
            {.hit = {.entry = core::Entry::make(plain, true)}},
            {.hit = {.entry = core::Entry::make(folder, false)}},
        }});
        job.results(core::SearchFinishedMessage{});
    });
    // Content search keeps this order.
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:content", cx); });
    type("a");
    settle();
    EXPECT_TRUE(shown("reach:folder"));
    EXPECT_TRUE(shown("search:index"));

    h.t.click_id(h.last_window, "search:row:1");
    EXPECT_EQ(search(view).results->selection, (std::set<std::size_t>{1}));
    h.t.key(h.last_window, "shift-up");
    EXPECT_EQ(search(view).results->selection, (std::set<std::size_t>{0, 1})) << "Shift extends from the anchor";
    h.t.key(h.last_window, "down");
    EXPECT_EQ(search(view).results->selection, (std::set<std::size_t>{2}));
    h.t.key(h.last_window, "up");
    h.t.key(h.last_window, "enter");
    EXPECT_EQ(opened, std::vector<std::string>{plain}) << "Enter opens the first selected hit";
    opened.clear();
    double_click("search:row:0");
    ASSERT_EQ(opened_at_page.size(), 1u);
    EXPECT_EQ(opened_at_page[0], std::make_pair(pdf, std::uint32_t{3}));
    double_click("search:row:1");
    EXPECT_EQ(opened, std::vector<std::string>{plain});

    // The reveal control neither selects nor opens; it shows the enclosing folder.
    h.t.click_id(h.last_window, "search:reveal:1");
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(search(view).results);
    EXPECT_EQ(h.location(view), (start / "sub").string());

    // A folder hit closes the search and shows the folder.
    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{start.string()}}}});
    type("a");
    settle();
    double_click("search:row:2");
    EXPECT_EQ(h.location(view), folder);
    EXPECT_FALSE(shown("search:header"));
}

TEST_F(SearchWindowTest, ChangingTheReachReRunsTheSearchOnceAndRecentsIsFilteredNotSearched) {
    const auto start = temp.make_folder("start");
    int started = 0;
    bool reach_all = false;
    auto view = open(start, [&](core::SearchJob job) {
        ++started;
        reach_all = job.use_roots;
        job.results(core::SearchFinishedMessage{});
    });
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:content", cx); });
    type("x");
    settle();
    ASSERT_EQ(started, 1);
    h.t.click_id(h.last_window, "reach:folder");
    EXPECT_EQ(started, 1) << "the chosen segment starts nothing";
    h.t.click_id(h.last_window, "reach:all");
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(reach_all);
    EXPECT_EQ(label("search:scope-label"), "All Indexed Folders");

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Recent{}}}});
    type("q");
    settle();
    EXPECT_EQ(started, 2);
    EXPECT_EQ(h.read(view).focused_pane().filter, "q");
}

TEST_F(SearchWindowTest, AChipRemovesItsFilterAndSearchesAgainAndAStoppedKoreanSearchCountsInKorean) {
    const auto start = temp.make_folder("start");
    h.services.language = core::UiLanguage::Korean;
    std::vector<std::string> texts;
    auto view = open(start, [&](core::SearchJob job) { texts.push_back(job.query_text); });
    type("report kind:pdf");
    settle();
    EXPECT_EQ(label("search:status"), "검색 중");
    EXPECT_EQ(label("search:words"), "\u2018report\u2019") << "the words without the filter";
    ASSERT_TRUE(shown("search:chip:0"));
    h.t.click_id(h.last_window, "search:chip:0");
    settle();
    EXPECT_EQ(h.read(view).search_state.query, "report");
    EXPECT_EQ(h.read(view).chrome.read(h.t.app()).search_input->text(), "report");
    EXPECT_EQ(texts, (std::vector<std::string>{"report kind:pdf", "report"}));
    EXPECT_FALSE(shown("search:chip:0"));

    h.t.click_id(h.last_window, "search:stop");
    EXPECT_EQ(label("search:status"), "결과 0개");
}

TEST_F(SearchWindowTest, AContentSearchOfAnIndexedFolderAnswersFromTheIndexAndOtherFoldersAreReadDirectly) {
    const auto docs = temp.make_folder("docs");
    const auto other = temp.make_folder("other");
    temp.write_file("docs/indexed note.txt", "the zebra runs");
    temp.write_file("other/loose.txt", "a zebra too");
    temp.write_file("data/explorer/index-settings.json",
                    R"({"folders": [")" + docs.string() + R"("], "live": false})");
    auto indexing = std::make_shared<ContentIndexing>();
    spawn_content_indexing(h.t.app(), indexing, temp / "data", h.services.fs);
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (!(indexing->index_progress() == content::IndexProgress{content::index_progress::Indexed{1}} &&
             !indexing->tracker().pending(true))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the folder was not indexed";
        h.t.advance_clock(std::chrono::milliseconds(120));
        h.t.run_until_parked();
    }
    // Written after the index was made, with no watcher: only a direct scan finds it.
    temp.write_file("docs/fresh.txt", "zebra again");

    auto view = open(docs);
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:content", cx); });
    type("zebra");
    settle();
    ASSERT_TRUE(search(view).results);
    EXPECT_EQ(search(view).results->status, SearchRunStatus::Done);
    ASSERT_EQ(search(view).results->hits.size(), 1u) << "the index answers, not the files";
    EXPECT_EQ(search(view).results->hits[0].hit.entry.name(), "indexed note.txt");
    EXPECT_FALSE(search(view).results->unindexed_partial);

    h.dispatch(view, {core::ScreenCommand::Navigate{core::Location{core::Location::Folder{other.string()}}}});
    type("zebra");
    settle();
    ASSERT_TRUE(search(view).results);
    ASSERT_EQ(search(view).results->hits.size(), 1u);
    EXPECT_EQ(search(view).results->hits[0].hit.entry.name(), "loose.txt");
    EXPECT_TRUE(search(view).results->unindexed_partial) << "a folder the index does not cover is read directly";

    // Stopped, the poll loop ends at its next turn.
    indexing->stop();
    h.t.advance_clock(std::chrono::seconds(5));
    h.t.run_until_parked();
}

TEST_F(SearchWindowTest, ANewExclusionInTheIndexSettingsReRunsTheShownSearchAndAReorderedListDoesNot) {
    const auto start = temp.make_folder("start");
    temp.write_file("start/report a.txt", "a");
    temp.write_file("start/old/report b.txt", "b");
    const auto exclude = [&](const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + (start / name).string() + "\"";
        temp.write_file("data/explorer/index-settings.json", R"({"folders": [], "excluded": [)" + list + "]}");
    };
    exclude({"x", "y"});
    int started = 0;
    auto view = open(start, [&](core::SearchJob job) {
        ++started;
        core::ui_search_worker(std::move(job));
    });
    type("report");
    settle();
    ASSERT_EQ(started, 1);
    EXPECT_EQ(search(view).results->hits.size(), 2u);
    const auto a_second_on = [&] {
        h.t.advance_clock(std::chrono::milliseconds(1100));
        h.t.run_until_parked();
    };

    exclude({"y", "x"});
    a_second_on();
    EXPECT_EQ(started, 1) << "the same rules in another order";

    exclude({"x", "y", "old"});
    a_second_on();
    EXPECT_EQ(started, 2);
    ASSERT_EQ(search(view).results->hits.size(), 1u);
    EXPECT_EQ(search(view).results->hits[0].hit.entry.name(), "report a.txt");
    a_second_on();
    EXPECT_EQ(started, 2) << "the new start took the new rules";
}

TEST_F(SearchWindowTest, AfterTheWorkerEndsTheViewWakesOnceASecondAndANewStartIsFollowedAtOnce) {
    const auto start = temp.make_folder("start");
    temp.write_file("start/alpha.txt", "a");
    std::vector<core::SearchJob> held;
    auto view = open(start, [&](core::SearchJob job) { held.push_back(std::move(job)); });
    type("alpha");
    settle();
    ASSERT_EQ(held.size(), 1u);
    held[0].results(core::SearchFinishedMessage{});
    settle();
    ASSERT_EQ(search(view).results->status, SearchRunStatus::Done);
    const auto wakes = [&] { return search(view).poll_wakes; };
    const std::uint64_t before = wakes();
    for (int i = 0; i < 25; ++i) {
        h.t.advance_clock(std::chrono::milliseconds(40));
        h.t.run_until_parked();
    }
    EXPECT_EQ(wakes() - before, 1u) << "only the settings file is watched now";

    // Typed while the loop sleeps its second: the new hits show without waiting it out.
    type("x");
    h.t.advance_clock(std::chrono::milliseconds(100));
    h.t.run_until_parked();
    ASSERT_EQ(held.size(), 2u);
    held[1].results(core::SearchHitsMessage{{{.hit = {.entry = core::Entry::make((start / "alpha.txt").string(), true)}}}});
    h.t.advance_clock(std::chrono::milliseconds(40));
    h.t.run_until_parked();
    EXPECT_EQ(label("search:row:0"), "alpha.txt");
}

TEST_F(SearchWindowTest, AnExcludedFolderNamedThroughALinkIsKeptOutWhereItReallyLies) {
    const auto start = temp.make_folder("start");
    temp.write_file("start/report a.txt", "a");
    temp.write_file("start/real/report b.txt", "b");
    temp.make_folder("elsewhere");
    std::filesystem::create_directory_symlink(start / "real", temp / "elsewhere/alias");
    temp.write_file("data/explorer/index-settings.json",
                    R"({"folders": [], "excluded": [")" + (temp / "elsewhere/alias/").string() + R"("]})");
    auto view = open(start);
    type("report");
    settle();
    ASSERT_EQ(search(view).results->hits.size(), 1u);
    EXPECT_EQ(search(view).results->hits[0].hit.entry.name(), "report a.txt");
    EXPECT_EQ(search(view).results->request.excluded.front(), (temp / "elsewhere/alias").string())
        << "the rules are normalised";
}

TEST_F(SearchWindowTest, AContentSearchMadeBeforeTheIndexCameUpRunsAgainOnceItHasIndexedTheFolder) {
    const auto docs = temp.make_folder("docs");
    temp.write_file("docs/note.txt", "the zebra runs");
    temp.write_file("data/explorer/index-settings.json", R"({"folders": [], "live": false})");
    // The process keeps an index that has nothing to do yet.
    auto indexing = std::make_shared<ContentIndexing>();
    spawn_content_indexing(h.t.app(), indexing, temp / "data", h.services.fs);
    h.t.run_until_parked();
    int started = 0;
    auto view = open(docs, [&](core::SearchJob job) {
        ++started;
        core::ui_search_worker(std::move(job));
    });
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { select_search_option(v, "scope:content", cx); });
    type("zebra");
    settle();
    ASSERT_EQ(started, 1);
    ASSERT_EQ(search(view).results->hits.size(), 1u) << "read directly";
    EXPECT_TRUE(search(view).results->unindexed_partial);
    EXPECT_TRUE(search(view).results->request.waits_for_index);

    // The folder is indexed from now on: the service starts.
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        update_index_scope(v, docs.string(), false, true);
        save_index_settings(v, cx);
    });
    const auto deadline = std::chrono::steady_clock::now() + vorna::testing::event_patience;
    while (started < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the search did not run again";
        h.t.advance_clock(std::chrono::milliseconds(120));
        h.t.run_until_parked();
    }
    EXPECT_TRUE(std::holds_alternative<content::index_progress::Indexed>(indexing->index_progress()))
        << "not before the index had been through its folders";
    settle();
    h.t.advance_clock(std::chrono::seconds(2));
    h.t.run_until_parked();
    EXPECT_EQ(started, 2) << "once";
    ASSERT_EQ(search(view).results->hits.size(), 1u);
    EXPECT_FALSE(search(view).results->unindexed_partial) << "the index answered";
    EXPECT_FALSE(search(view).results->request.waits_for_index);

    indexing->stop();
    h.t.advance_clock(std::chrono::seconds(5));
    h.t.run_until_parked();
}

} // namespace
} // namespace vorna::ui
