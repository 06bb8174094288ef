// The default-file-manager question at start-up, with a private desktop:
// when it comes, when it waits, and what accepting and declining leave.
#include <gtest/gtest.h>

#include <fstream>

#include "test_support/temp_folder.h"
#include "testing/desktop_home.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/sheets/file_manager_sheet.h"
#include "ui/sheets/message_sheet.h"
#include "ui/shell/file_manager_question.h"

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
        v.open_sheet(sheet::Message{"t", "d"}, cx);
        v.accept_default_file_manager(cx);
        v.decline_default_file_manager(cx);
    });
    EXPECT_TRUE(h.read(b).sheet->is<sheet::Message>()) << "the buttons leave another sheet alone";
    h.update(a, [](ExplorerView& v, ExplorerView::Cx& cx) { v.decline_default_file_manager(cx); });
    EXPECT_FALSE(h.read(a).sheet);
    EXPECT_FALSE(platform::should_offer_file_manager(desktop.places())) << "closing recorded the question";
}

TEST_F(FileManagerQuestionTest, NoQuestionBeforeOnboardingInAScriptedRunOrWithoutItsPlaces) {
    use(desktop.places());
    auto before_onboarding = h.open(temp.make_folder("a").string());
    EXPECT_FALSE(asks(h.read(before_onboarding)));

    onboarded();
    ScopedEnv scripted{"VORNA_UI_SCRIPT", ""};
    auto in_script = h.open(temp.make_folder("b").string());
    EXPECT_FALSE(asks(h.read(in_script)));
    EXPECT_TRUE(platform::should_offer_file_manager(desktop.places())) << "nothing was recorded";
}

TEST_F(FileManagerQuestionTest, AnOpenSheetMakesTheQuestionWaitUntilItCloses) {
    use(desktop.places());
    auto view = h.open(temp.make_folder("a").string());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) {
        v.open_sheet(sheet::Message{"t", "d"}, cx);
        v.index_settings.onboarded = true;
        v.maybe_ask_default_file_manager(cx);
    });
    EXPECT_TRUE(h.read(view).sheet->is<sheet::Message>());
    h.update(view, [](ExplorerView& v, ExplorerView::Cx& cx) { v.close_sheet(cx); });
    EXPECT_TRUE(asks(h.read(view)));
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

} // namespace
} // namespace vorna::ui
