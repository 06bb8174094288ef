#include "ui/script/update_ops.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/update/update_records.h"

#include "platform/update/curl_fetcher.h"
#include "platform/update/updater.h"
#include "test_support/scoped_env.h"
#include "ui/script/timed_step_testing.h"
#include "ui/update/fake_updater_testing.h"
#include "ui/update/update_host.h"

namespace vorna::ui {
namespace {

namespace fs = std::filesystem;
using Kind = core::UpdatePhase::Kind;

class UpdateHarnessSteps : public script_testing::TimedStepTest {
  protected:
    vorna::testing::ScopedEnv env;

    void SetUp() override {
        env.set("VORNA_DATA_DIR", (temp / "data").string()).set("TMPDIR", temp.make_folder("tmp").string());
        open();
    }
    // The real updater of a development build 1.2.0 (41), with no sources of its own.
    std::shared_ptr<platform::Updater> install_updater(std::uint8_t channel = 1) {
        auto updater = platform::Updater::create({.running = {.version = "1.2.0", .build = 41, .platform = {.channel = channel}},
                                                  .language = "en",
                                                  .data_folder = temp / "data",
                                                  .fetcher = std::make_shared<platform::CurlFetcher>()});
        h.t.app().set_global(Updates{.updater = updater, .language = core::UiLanguage::English});
        return updater;
    }
    std::shared_ptr<testing::FakeUpdater> install_fake() {
        auto updater = std::make_shared<testing::FakeUpdater>();
        h.t.app().set_global(Updates{.updater = updater, .language = core::UiLanguage::English});
        return updater;
    }
    std::string step(std::string_view op, std::string_view members = "") {
        return std::string(R"({"op": ")") + std::string(op) + "\"" + (members.empty() ? "" : ", ") +
               std::string(members) + "}";
    }
    StepOutcome run_op(std::string_view op, std::string_view members = "") { return run_timed(step(op, members)); }
    const Updates& updates() { return h.t.app().global<Updates>(); }
    fs::path harness() const { return fs::path(root) / ".update"; }
    static unsigned mode_of(const fs::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
    }
};

TEST_F(UpdateHarnessSteps, AFixtureIsCheckedDownloadedAndPreparedBesideItsTestInstallation) {
    auto updater = install_updater();
    const StepOutcome served = run_op("update_fixture");
    ASSERT_TRUE(served.ok()) << served.text;
    ASSERT_TRUE(updates().harness_feed);
    EXPECT_EQ(served.text, updates().harness_feed->base_url() + " 파일 3개, 현재 빌드 41");
    EXPECT_TRUE(served.text.starts_with("http://127.0.0.1:")) << served.text;
    EXPECT_EQ(mode_of(harness()), 0700u) << "no other user can swap the fixture";
    EXPECT_FALSE(fs::exists(harness() / "work")) << "the built files are served from memory";
    EXPECT_TRUE(fs::exists(harness() / "apps/vorna-dev/bin/vorna-dev")) << "the test installation";

    const struct {
        std::string_view op, members;
        StepOutcome outcome;
    } steps[] = {
        {"expect_update", R"("phase": "idle", "window": false, "blocking": false)", StepOutcome::done("idle 필수 false 창 false")},
        {"update_policy", "", StepOutcome::done("필수 변경 false")},
        {"update_check", "", StepOutcome::done("available")},
        {"expect_update", R"("phase": "available", "release_build": 42, "notes_contains": "9.0.0 test notes")",
         StepOutcome::done("available 필수 false 창 false")},
        {"update_download", "", StepOutcome::done("ready Wait")},
        {"expect_update", R"("phase": "ready")", StepOutcome::done("ready 필수 false 창 false")},
    };
    for (const auto& s : steps) EXPECT_EQ(run_op(s.op, s.members), s.outcome) << s.op << " " << s.members;
    ASSERT_TRUE(updater->prepared_install());
    EXPECT_EQ(updater->prepared_install()->install, harness() / "apps/vorna-dev");

    // A second fixture replaces the first, and the server with it.
    const std::string first = updates().harness_feed->base_url();
    ASSERT_TRUE(run_op("update_fixture", R"("build": 50, "version": "9.1.0")").ok());
    EXPECT_NE(updates().harness_feed->base_url(), first);
    EXPECT_EQ(run_op("update_check", R"("trigger": "automatic")"), StepOutcome::done("available"));
    EXPECT_EQ(run_op("update_download"), StepOutcome::done("ready Offer")) << "found by the automatic check";
    EXPECT_EQ(run_op("expect_update", R"("release_build": 50)"), StepOutcome::done("ready 필수 false 창 false"));

    // The data folder's pending install is the user's, unless it is the test installation's.
    core::PendingInstall pending{.version = "9.1.0", .build = 50, .install = temp / "home/apps/vorna-dev"};
    ASSERT_TRUE(core::save_pending_install(pending, temp / "data"));
    EXPECT_EQ(run_op("update_reset"), StepOutcome::done());
    EXPECT_FALSE(updates().harness_feed) << "the loopback server stops";
    EXPECT_FALSE(fs::exists(harness()));
    EXPECT_EQ(core::load_pending_install(temp / "data"), pending) << "the user's own pending update stays";
    pending.install = harness() / "apps/vorna-dev";
    ASSERT_TRUE(core::save_pending_install(pending, temp / "data"));
    EXPECT_EQ(run_op("update_reset"), StepOutcome::done());
    EXPECT_FALSE(fs::exists(temp / "data/update-pending.json")) << "the fixture's goes";
    EXPECT_EQ(run_op("expect_update", R"("phase": "unconfigured")").state, StepOutcome::State::done);
}

TEST_F(UpdateHarnessSteps, APackageBuiltForTheOtherChannelIsRefusedOnItsIdentity) {
    install_updater();
    ASSERT_TRUE(run_op("update_fixture", R"("wrong_identity": true)").ok());
    EXPECT_EQ(run_op("update_check"), StepOutcome::done("available"));
    EXPECT_EQ(run_op("update_download"), StepOutcome::failed("묶음 신원이 다름"));
    EXPECT_EQ(run_op("expect_update", R"("phase": "download_failed")").state, StepOutcome::State::done);
}

TEST_F(UpdateHarnessSteps, PoliciesFromTheFixtureSetTheGateAndTheRequiredFlag) {
    install_updater();
    const struct {
        std::string_view fixture;
        std::string_view loaded;
        StepOutcome expected;
    } cases[] = {
        {R"("update_type": "force", "min_build": 0)", "필수 변경 true", StepOutcome::done("available 필수 false 창 false")},
        {R"("update_type": "optional", "min_build": 41)", "필수 변경 false", StepOutcome::done("available 필수 false 창 false")},
        {R"("update_type": "optional", "min_build": 42)", "필수 변경 true", StepOutcome::done("available 필수 true 창 false")},
        {R"("update_type": "off", "min_build": 42)", "필수 변경 true", StepOutcome::done("available 필수 true 창 false")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        ASSERT_TRUE(run_op("update_fixture", c.fixture).ok());
        EXPECT_EQ(run_op("update_policy"), StepOutcome::done(std::string(c.loaded)));
        EXPECT_EQ(run_op("update_policy"), StepOutcome::done("필수 변경 false")) << "loaded again: no change";
        ASSERT_TRUE(run_op("update_check").ok());
        const bool gated = c.loaded == "필수 변경 true";
        EXPECT_EQ(run_op("expect_update", gated ? R"("blocking": true)" : R"("blocking": false)"), c.expected);
        EXPECT_EQ(is_update_required(h.t.app()), gated);
    }
}

TEST_F(UpdateHarnessSteps, AProductionUpdaterRefusesTheFixtureBeforeAnythingIsWritten) {
    for (std::string_view op : {"update_fixture", "update_open", "expect_update", "update_reset"})
        EXPECT_EQ(run_op(op), StepOutcome::failed("업데이트 서비스가 없습니다")) << op;
    EXPECT_FALSE(is_update_required(h.t.app())) << "no gate without the update service";

    install_updater(0);
    EXPECT_EQ(run_op("update_fixture"), StepOutcome::failed("운영 빌드에서는 업데이트 하니스 단계를 쓸 수 없습니다"));
    EXPECT_FALSE(fs::exists(harness()));
    EXPECT_FALSE(updates().harness_feed);
    EXPECT_EQ(run_op("update_reset"), StepOutcome::done()) << "the reset goes on regardless";
}

TEST_F(UpdateHarnessSteps, ChecksTakeTheirTriggerByItsExactName) {
    auto updater = install_fake();
    updater->check_finds = Kind::Available;
    const struct {
        std::string_view members;
        StepOutcome outcome;
        std::vector<std::uint8_t> checks;
    } cases[] = {
        {"", StepOutcome::done("available"), {core::check_trigger_user}},
        {R"("trigger": "automatic")", StepOutcome::done("available"), {core::check_trigger_automatic}},
        {R"("trigger": "required")", StepOutcome::done("available"), {core::check_trigger_user_required}},
        {R"("trigger": "Manual")", StepOutcome::failed("모르는 trigger Manual"), {}},
    };
    for (const auto& c : cases) {
        updater->checks.clear();
        EXPECT_EQ(run_op("update_check", c.members), c.outcome) << c.members;
        EXPECT_EQ(updater->checks, c.checks) << c.members;
    }
}

TEST_F(UpdateHarnessSteps, TheWindowOpensClosesAndIsComparedWithItsTexts) {
    auto updater = install_fake();
    updater->fields.candidate = core::Release{.version = "9.0.0", .build = 90};
    updater->set_phase({.kind = Kind::Available});

    EXPECT_EQ(run_op("update_close"), StepOutcome::done()) << "nothing to close";
    EXPECT_EQ(run_op("expect_update", R"("window": false, "title": "Vorna Update")"),
              StepOutcome::failed("제목 None")) << "only the title differs";
    EXPECT_EQ(run_op("update_open"), StepOutcome::done("available"));
    EXPECT_TRUE(updater->checks.empty()) << "the scenario's own check step checks";
    ASSERT_TRUE(updates().window);
    const kelv::WindowId window = updates().window->window;
    EXPECT_EQ(run_op("expect_update", R"("window": true, "title": "Vorna Update", "status_contains": "9.0.0")"),
              StepOutcome::done("available 필수 false 창 true"));
    EXPECT_EQ(run_op("expect_update", R"("phase": "ready", "window": false, "status_contains": "Ready")"),
              StepOutcome::failed("단계 available, 기대 ready, 창 true, 상태 Some(\"Vorna 9.0.0 update available\")"))
        << "every difference, in order";
    EXPECT_EQ(run_op("update_open"), StepOutcome::done("available"));
    EXPECT_EQ(updates().window->window, window) << "opened again: raised, not doubled";
    int redraws = 0;
    kelv::Subscription counting = h.t.app().observe_id(updates().window->view.id(), [&](kelv::App&) { ++redraws; });
    EXPECT_EQ(run_op("update_download"), StepOutcome::done("ready Wait"));
    EXPECT_GE(redraws, 1) << "the download's progress reaches the open window";

    // Closed by the window manager: the record stays until the step takes it.
    ASSERT_TRUE(h.t.platform_window(window).simulate_close_request());
    h.t.run_until_parked();
    EXPECT_EQ(run_op("expect_update", R"("window": false)"), StepOutcome::done("ready 필수 false 창 false"));
    EXPECT_EQ(run_op("update_close"), StepOutcome::done());
    EXPECT_FALSE(updates().window) << "the stale handle went all the same";

    updater->set_phase({.kind = Kind::Checking});
    EXPECT_EQ(run_op("update_open", R"("timeout_ms": 0)"), StepOutcome::failed("확인이 끝나지 않았습니다"));
    const auto waiting = start(step("update_open", R"("timeout_ms": 1000)"));
    h.t.advance_clock(std::chrono::milliseconds(600));
    EXPECT_FALSE(*waiting) << "the check still runs";
    updater->set_phase({.kind = Kind::UpToDate});
    EXPECT_EQ(finish(waiting), StepOutcome::done("current"));
}

TEST_F(UpdateHarnessSteps, PreferencesAreSavedAndReadBackAndABadInstallChoiceSavesNothing) {
    install_updater();
    EXPECT_EQ(run_op("update_prefs", R"("auto_check": false)"),
              StepOutcome::done("UpdatePrefs { version: 1, auto_check: false, optional_install: Prompt }"));
    EXPECT_EQ(run_op("update_prefs", R"("install": "quiet")"),
              StepOutcome::done("UpdatePrefs { version: 1, auto_check: false, optional_install: Quiet }"));
    const std::string saved = script_testing::file_text(temp / "data/update-settings.json");
    EXPECT_EQ(run_op("update_prefs", R"("auto_check": true, "install": "silent")"),
              StepOutcome::failed("모르는 install silent"));
    EXPECT_EQ(script_testing::file_text(temp / "data/update-settings.json"), saved);
    EXPECT_EQ(run_op("expect_update", R"("prefs_auto_check": true)"), StepOutcome::failed("자동 확인 false"));
}

} // namespace
} // namespace vorna::ui
