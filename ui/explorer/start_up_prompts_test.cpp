// The start-up prompts: the default-file-manager question with a private
// desktop (when it comes, when it waits, what accepting and declining leave),
// its place after the offer of the optional downloads, and what a held index
// start keeps waiting until the access question lets it go.
#include <gtest/gtest.h>

#include <fstream>

#include "core/stores/permissions.h"
#include "test_support/temp_folder.h"
#include "testing/desktop_home.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/explorer/index_settings_edits.h"
#include "ui/explorer/start_up_prompts.h"
#include "ui/search/search_requests.h"
#include "ui/search/search_view.h"
#include "ui/sheets/download_offer_sheet.h"
#include "ui/sheets/file_manager_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/sheets/sheet_host.h"
#include "ui/shell/access_question.h"
#include "ui/shell/content_indexing_loop.h"
#include "ui/shell/file_manager_question.h"
#include "ui/shell/windows.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;

class FileManagerQuestionTest : public ::testing::Test {
  protected:
    vorna::testing::TempFolder temp;
    ScopedEnv home_env{"HOME", temp.make_folder("home").string()};
    ScopedEnv script_env{"VORNA_UI_SCRIPT", std::nullopt};
    vorna::testing::DesktopHome desktop{temp / "desktop"};
    ExplorerHarness h{temp / "data"};

    void onboarded() {
        std::filesystem::create_directories(temp / "data/explorer");
        std::ofstream(temp / "data/explorer/index-settings.json") << R"({"onboarded": true})";
    }
    void use(platform::FileManagerPlaces places) { h.t.app().set_global(FileManagerQuestionPlaces{std::move(places)}); }
    static bool asks(const ExplorerView& view) { return view.sheet && view.sheet->is<sheet::Confirm>(); }
};

TEST_F(FileManagerQuestionTest, TwoWindowsGiveOneQuestionAndDecliningRecordsIt) {
    onboarded();
    use(desktop.places());
    auto a = h.open(temp.make_folder("a").string());
    auto b = h.open(temp.make_folder("b").string());
    EXPECT_TRUE(asks(h.read(a)));
    EXPECT_FALSE(asks(h.read(b)));
    h.update(b, [](ExplorerView& v, ExplorerView::Cx& cx) {
        open_sheet(v, sheet::Message{"t", "d"}, cx);
        accept_default_file_manager(v, cx);
        decline_default_file_manager(v, cx);
    });
    EXPECT_TRUE(h.read(b).sheet->is<sheet::Message>()) << "the buttons leave another sheet alone";
    h.update(a, [](ExplorerView& v, ExplorerView::Cx& cx) { decline_default_file_manager(v, cx); });
    EXPECT_FALSE(h.read(a).sheet);
    EXPECT_FALSE(platform::should_offer_file_manager(desktop.places())) << "closing recorded the question";
}

// The first-run guide belongs to the separate panel program, not installed
// beside the tests: nothing to wait for, so a window that was never
// onboarded asks too.
TEST_F(FileManagerQuestionTest, WithoutThePanelProgramNoGuideIsWaitedForButAScriptedRunIsNeverAsked) {
    use(desktop.places());
    {
        ScopedEnv scripted{"VORNA_UI_SCRIPT", ""};
        auto in_script = h.open(temp.make_folder("b").string());
        EXPECT_FALSE(asks(h.read(in_script)));
        EXPECT_TRUE(platform::should_offer_file_manager(desktop.places())) << "nothing was recorded";
    }
    auto never_onboarded = h.open(temp.make_folder("a").string());
    EXPECT_TRUE(asks(h.read(never_onboarded)));
}

TEST_F(FileManagerQuestionTest, AnOpenSheetMakesTheQuestionWaitUntilItCloses) {
    auto view = h.open(temp.make_folder("a").string());
    use(desktop.places()); // after the start-up prompts, which would have asked
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        open_sheet(v, sheet::Message{"t", "d"}, cx);
        maybe_ask_default_file_manager(v, cx);
    });
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Message>());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    EXPECT_TRUE(asks(h.read(view)));
}

TEST_F(FileManagerQuestionTest, TheOptionalDownloadsAreOfferedFirstAndTheQuestionComesOnceTheOfferCloses) {
    onboarded();
    use(desktop.places());
    h.t.app().set_global(OptionalDownloads{.states = [] { return core::PromptInput{}; }, .start = [] {}});
    auto view = h.open(temp.make_folder("a").string());
    ASSERT_TRUE(h.read(view).sheet && h.read(view).sheet->is<sheet::DownloadOffer>());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { close_sheet(v, cx); });
    EXPECT_TRUE(asks(h.read(view))) << "both come in one run";
}

TEST_F(FileManagerQuestionTest, AFailedRegistrationShowsItsTextInTheWindowsLanguage) {
    onboarded();
    platform::FileManagerPlaces places = desktop.places();
    // A file where the applications folder would be made: the desktop entry cannot be written.
    temp.write_file("blocker", "");
    places.applications = temp / "blocker" / "applications";
    ASSERT_TRUE(platform::should_offer_file_manager(places));
    use(places);
    h.services.language = core::UiLanguage::German;
    auto view = h.open(temp.make_folder("a").string());
    ASSERT_TRUE(asks(h.read(view)));
    ::testing::internal::CaptureStderr();
    h.t.click_id(h.last_window, "file-manager-accept");
    h.t.run_until_parked();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(told.find("기본 파일 관리자로 바꾸지 못함: ") != std::string::npos) << told;
    const sheet::Message* shown = h.read(view).sheet ? h.read(view).sheet->get_if<sheet::Message>() : nullptr;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title, "Standard-Dateimanager");
    EXPECT_EQ(shown->detail, "Der Standard-Dateimanager konnte nicht geändert werden.");
}

// The access question made up as no code of this system asks it, and the
// index start held for it: each case ends both.
class AccessQuestionWindowsTest : public ::testing::Test {
  protected:
    vorna::testing::TempFolder temp;
    ScopedEnv home_env{"HOME", temp.make_folder("home").string()};
    ExplorerHarness h{temp / "data"};

    void TearDown() override {
        edit_access_question([](AccessQuestionRecord& r, double) { r = {}; });
        // The question's task of a held start wakes, finds nothing held and ends.
        h.t.advance_clock(std::chrono::seconds(2));
    }
    bool done(const kelv::Entity<ExplorerView>& view) { return h.read(view).startup_prompts_done; }
    void advance(const kelv::Entity<ExplorerView>& view) {
        h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { advance_startup_prompts(v, cx); });
    }
};

TEST_F(AccessQuestionWindowsTest, AContentSearchMadeWhileTheStartWasHeldRunsAgainWhenItMayStart) {
    defer_index_start(std::nullopt);
    // The process keeps an index that has not started.
    h.t.app().set_global(ContentIndexingHost{std::make_shared<ContentIndexing>()});
    temp.write_file("docs/note.txt", "the zebra runs");
    auto view = h.open((temp / "docs").string());
    EXPECT_FALSE(h.t.dispatcher().has_pending_work() || h.t.app().window(h.last_window)->needs_redraw())
        << "the held window settles rather than drawing again at every frame";
    int started = 0;
    h.update(view, [&](ExplorerView& v, ExplorerView::Cx& cx) {
        v.search_view.update(cx, [&](SearchView& s, SearchView::Cx&) {
            s.start_worker = [&](core::SearchJob job) {
                ++started;
                core::ui_search_worker(std::move(job));
            };
        });
        select_search_option(v, "scope:content", cx);
        set_search_query(v, "zebra", cx);
    });
    h.t.advance_clock(std::chrono::milliseconds(300));
    h.t.run_until_parked();
    ASSERT_EQ(started, 1);
    ASSERT_TRUE(h.read(view).search_view.read(h.t.app()).results->request.waits_for_index);
    advance(view);
    EXPECT_EQ(started, 1) << "still held";
    EXPECT_FALSE(done(view));

    end_index_start_deferral();
    advance(view);
    EXPECT_TRUE(done(view));
    EXPECT_EQ(started, 2);
    advance(view);
    EXPECT_EQ(started, 2) << "once";
}

TEST_F(AccessQuestionWindowsTest, TheAnswerIsTakenByTheWindowWhoseOverlayWasAnswered) {
    auto a = h.open(temp.make_folder("a").string());
    const kelv::WindowId window_a = h.last_window;
    auto b = h.open(temp.make_folder("b").string());
    h.t.app().set_global(Views{{{window_a, a.downgrade()}, {h.last_window, b.downgrade()}}});
    h.t.app().set_global(AccessQuestion{
        .pending = [] { return access_question_pending(); },
        .answer = [](bool later, kelv::WindowId window, kelv::App& app) { answer_access_question_in(app, window, later); },
    });
    // The first window knows no data folder: an answer it took would be saved nowhere.
    h.update(a, [](ExplorerView& v, ExplorerView::Cx&) { v.services.data_folder.reset(); });
    edit_access_question([](AccessQuestionRecord& r, double) {
        r.asked = r.pending = true;
        r.state = AccessAnswerState::asked;
    });
    h.update(b, [](ExplorerView&, ExplorerView::Cx& cx) { cx.notify(); });
    h.t.click_id(h.last_window, "access-later");
    EXPECT_FALSE(access_question_pending());
    EXPECT_TRUE(core::load_permissions(temp / "data").full_disk_access_asked) << "saved through the second window";
}

} // namespace
} // namespace vorna::ui
