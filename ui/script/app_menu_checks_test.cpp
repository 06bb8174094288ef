#include "ui/script/app_menu_checks.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "ui/explorer/app_actions.h"
#include "ui/script/view_step_testing.h"
#include "ui/shell/about_window.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;

class AppMenuChecks : public script_testing::ScriptViewTest {
  protected:
    void SetUp() override { open(); }
};

TEST_F(AppMenuChecks, TheAboutWindowIsCheckedAndClosed) {
    h.t.app().set_global(AboutHost{.about = std::nullopt, .language = core::UiLanguage::English});
    EXPECT_EQ(run(R"({"op": "expect_about"})"), StepOutcome::done("None"));
    EXPECT_EQ(run(R"({"op": "expect_about", "window": true, "title": "About", "version_contains": "1"})"),
              StepOutcome::failed("창 false, 제목 None, 버전 None"));

    open_about_window(h.t.app());
    h.t.run_until_parked();
    const StepOutcome shown =
        run(R"({"op": "expect_about", "window": true, "version_contains": ")" VORNA_VERSION R"("})");
    ASSERT_TRUE(shown.ok()) << shown.text;
    EXPECT_TRUE(shown.text.starts_with("Some((\"")) << shown.text;
    const StepOutcome mismatched = run(R"({"op": "expect_about", "window": false, "title": "Nothing"})");
    EXPECT_FALSE(mismatched.ok());
    EXPECT_TRUE(mismatched.text.starts_with("창 true, 제목 Some(\"")) << mismatched.text;

    const std::size_t windows = h.t.app().windows().size();
    EXPECT_EQ(run(R"({"op": "about_close"})"), StepOutcome::done());
    h.t.run_until_parked();
    EXPECT_EQ(h.t.app().windows().size(), windows - 1);
    EXPECT_EQ(run(R"({"op": "expect_about", "window": false})"), StepOutcome::done("None"));
    EXPECT_EQ(run(R"({"op": "about_close"})"), StepOutcome::done()) << "nothing to close";
}

TEST_F(AppMenuChecks, AKeyIsCheckedByTheLastPartOfItsActionsNames) {
    h.t.app().bind_keys({kelv::KeyBinding::make("ctrl-k", actions::About{}),
                         kelv::KeyBinding::make("ctrl-k", actions::Settings{}),
                         kelv::KeyBinding::make("ctrl-j ctrl-k", actions::Quit{})});
    EXPECT_EQ(run(R"({"op": "expect_app_key", "key": "ctrl-k", "action": "About"})"),
              StepOutcome::done("ctrl-k -> About"));
    EXPECT_EQ(
        run(R"({"op": "expect_app_key", "key": "ctrl-k", "action": "vorna_explorer_app::About"})"),
        StepOutcome::failed("ctrl-k에 묶인 동작 [\"vorna_explorer_app::Settings\", \"vorna_explorer_app::About\"], "
                            "기대 vorna_explorer_app::About"));
    EXPECT_EQ(run(R"({"op": "expect_app_key", "key": "ctrl-j", "action": "Quit"})"),
              StepOutcome::failed("ctrl-j에 묶인 동작 [], 기대 Quit"))
        << "the start of a sequence is no binding";
    EXPECT_EQ(run(R"({"op": "expect_app_key", "key": "ctrl-shift-k", "action": "About"})").state,
              StepOutcome::State::failed);
    EXPECT_EQ(run(R"({"op": "expect_app_key", "action": "About"})"), StepOutcome::failed("key가 없습니다"));
    EXPECT_EQ(run(R"({"op": "expect_app_key", "key": "ctrl-k"})"), StepOutcome::failed("action이 없습니다"));
    const StepOutcome unparsed = run(R"({"op": "expect_app_key", "key": "ctrl-", "action": "About"})");
    EXPECT_EQ(unparsed, StepOutcome::failed(kelv::parse_keystroke("ctrl-").error().chain()));
}

TEST_F(AppMenuChecks, AMenusItemsAreComparedAsLabels) {
    EXPECT_EQ(run(R"({"op": "expect_app_menu", "items": []})"), StepOutcome::failed("메뉴가 올라가 있지 않습니다"));
    h.t.app().set_menus(
        {kelv::Menu{.name = "Vorna",
                    .items = {kelv::MenuItem::action("About Vorna", actions::About{}), kelv::MenuItem::separator(),
                              kelv::MenuItem::submenu(kelv::Menu{.name = "Services", .items = {}}),
                              kelv::MenuItem::action("Quit", actions::Quit{})}},
         kelv::Menu{.name = "Window", .items = {}}});
    EXPECT_EQ(run(R"({"op": "expect_app_menu", "items": ["About Vorna", 3, "-", "Services", "Quit"]})"),
              StepOutcome::done("About Vorna | - | Services | Quit"));
    EXPECT_EQ(run(R"({"op": "expect_app_menu", "menu": "Window", "items": []})"), StepOutcome::done());
    EXPECT_EQ(run(R"({"op": "expect_app_menu", "menu": "Help", "items": []})"),
              StepOutcome::failed("메뉴 Some(\"Help\")가 없습니다"));
    EXPECT_EQ(run(R"({"op": "expect_app_menu", "items": "Quit"})"), StepOutcome::failed("items가 없습니다"));
    EXPECT_EQ(run(R"({"op": "expect_app_menu", "items": ["Quit"]})"),
              StepOutcome::failed("메뉴 항목 [\"About Vorna\", \"-\", \"Services\", \"Quit\"], 기대 [\"Quit\"]"));
}

TEST_F(AppMenuChecks, SettingsRequestsAreTheLinesOfTheirLog) {
    const fs::path log = temp / "settings-requests.log";
    {
        ui::testing::ScopedEnv unset("VORNA_SETTINGS_REQUEST_LOG", std::nullopt);
        EXPECT_EQ(run(R"({"op": "expect_settings_requests", "count": 0})"), StepOutcome::done("설정 열기 요청 0회"));
    }
    ui::testing::ScopedEnv env("VORNA_SETTINGS_REQUEST_LOG", log.string());
    temp.write_file("settings-requests.log", "open\r\nopen\n");
    EXPECT_EQ(run(R"({"op": "expect_settings_requests", "count": -1})"), StepOutcome::failed("count가 없습니다"));
    EXPECT_EQ(run(R"({"op": "expect_settings_requests", "count": 1, "clear": true})"),
              StepOutcome::failed("요청 2회, 기대 1회"));
    EXPECT_FALSE(fs::exists(log)) << "cleared even though the count differed";
    EXPECT_EQ(run(R"({"op": "expect_settings_requests", "count": 0})"), StepOutcome::done("설정 열기 요청 0회"));
    temp.write_file("settings-requests.log", "open");
    EXPECT_EQ(run(R"({"op": "expect_settings_requests", "count": 1})"), StepOutcome::done("설정 열기 요청 1회"));
}

} // namespace
} // namespace vorna::ui
