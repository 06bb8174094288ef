#include "ui/update/update_window.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "kelv/testing/test_app.h"
#include "ui/explorer/hub_global.h"
#include "ui/explorer/update_steps.h"
#include "ui/update/fake_updater_testing.h"
#include "ui/update/update_host.h"
#include "ui/update/update_tasks.h"

namespace vorna::ui {
namespace {

using Kind = core::UpdatePhase::Kind;
using namespace std::chrono_literals;

class UpdateWindowTest : public ::testing::Test {
  protected:
    kelv::TestApp t;
    std::shared_ptr<testing::FakeUpdater> updater = std::make_shared<testing::FakeUpdater>();
    int quits = 0;

    void SetUp() override {
        t.app().set_global(Updates{.updater = updater,
                                   .quit = [this](kelv::App&) { ++quits; },
                                   .theme = 0,
                                   .language = core::UiLanguage::English});
    }
    std::optional<kelv::WindowId> shown_window() {
        const auto& record = t.app().global<Updates>().window;
        if (!record || t.app().window(record->window) == nullptr) return std::nullopt;
        return record->window;
    }
    kelv::WindowId open(bool announce = false) {
        open_update_window(t.app(), announce, no_update_check);
        t.run_until_parked();
        return *shown_window();
    }
    const kelv::AccessibilityNode* node(std::string_view id) {
        const std::optional<kelv::WindowId> window = shown_window();
        if (!window) return nullptr;
        for (const kelv::AccessibilityNode& n : t.window(*window).accessibility_tree().nodes) {
            if (n.element_id == id) return &n;
        }
        return nullptr;
    }
    static bool disabled(const kelv::AccessibilityNode* n) {
        return n != nullptr && std::ranges::find(n->states, "disabled") != n->states.end();
    }
    void redraw() {
        refresh_update_window(t.app());
        t.run_until_parked();
    }
    core::UpdateWindowTexts texts(bool announce = false) {
        const core::UpdateSnapshot snapshot = updater->snapshot();
        return core::update_status_texts(snapshot, snapshot.version, announce, core::UiLanguage::English);
    }
};

TEST_F(UpdateWindowTest, EachPhaseShowsItsButtonsAndTheDownloadItsProgress) {
    struct Case {
        Kind kind;
        bool required, announce;
        bool primary, primary_enabled, dismiss_enabled, progress;
    };
    const Case cases[] = {
        {Kind::Unavailable, false, false, false, false, true, false},
        {Kind::Idle, false, false, true, true, true, false},
        {Kind::Checking, false, false, true, false, true, false},
        {Kind::UpToDate, false, false, false, false, true, false},
        {Kind::UpToDate, true, false, true, true, true, false},
        {Kind::Available, false, false, true, true, true, false},
        {Kind::CheckFailed, false, false, true, true, true, false},
        {Kind::Downloading, false, false, true, false, true, true},
        {Kind::DownloadFailed, false, false, true, true, true, false},
        {Kind::ReadyToInstall, false, true, true, true, true, false},
        {Kind::Installing, false, false, true, false, false, false},
        {Kind::Installing, true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(core::update_phase_name({.kind = c.kind}) + (c.required ? " required" : ""));
        updater->set_phase({.kind = c.kind, .percent = static_cast<std::uint8_t>(c.kind == Kind::Downloading ? 37 : 0)});
        updater->require_update(c.required);
        const kelv::WindowId window = open(c.announce);
        const core::UpdateWindowTexts expected = texts(c.announce);
        EXPECT_EQ(t.platform_window(window).title(), expected.title);
        const kelv::AccessibilityNode* primary = node("update-primary");
        ASSERT_EQ(primary != nullptr, c.primary);
        if (primary != nullptr) {
            EXPECT_EQ(primary->label, *expected.primary_label);
            EXPECT_EQ(!disabled(primary), c.primary_enabled);
        }
        const kelv::AccessibilityNode* dismiss = node("update-dismiss");
        ASSERT_NE(dismiss, nullptr);
        EXPECT_EQ(dismiss->label, expected.dismiss_label);
        EXPECT_EQ(!disabled(dismiss), c.dismiss_enabled);
        ASSERT_EQ(t.bounds_of(window, "update-progress").has_value(), c.progress);
        if (c.progress) {
            const float track = t.bounds_of(window, "update-progress")->size.width;
            EXPECT_NEAR(t.bounds_of(window, "update-progress-fill")->size.width, track * 0.37f, 0.5f);
            EXPECT_EQ(t.bounds_of(window, "update-progress")->size.height, 6);
        }
        ASSERT_TRUE(take_update_window(t.app()));
        t.app().close_window(window);
    }
}

TEST_F(UpdateWindowTest, NotesMakeTheWindowTallAndAWindowAlmostAtItsSizeIsLeftAlone) {
    const kelv::WindowId window = open();
    EXPECT_EQ(t.platform_window(window).content_size().height, update_window_height);
    EXPECT_FALSE(t.bounds_of(window, "update-notes"));

    updater->set_phase({.kind = Kind::Available});
    updater->fields.notes = std::string(4000, 'n') + "\n" + std::string(400, 'x');
    for (int i = 0; i < 40; ++i) *updater->fields.notes += "\nline";
    redraw();
    redraw();
    EXPECT_EQ(t.platform_window(window).content_size().height, update_window_height_with_notes);
    ASSERT_TRUE(t.bounds_of(window, "update-notes"));
    EXPECT_LE(t.bounds_of(window, "update-notes")->size.height, 260);

    t.platform_window(window).simulate_resize({update_window_width, update_window_height_with_notes - 0.75f});
    redraw();
    EXPECT_EQ(t.platform_window(window).content_size().height, update_window_height_with_notes - 0.75f)
        << "within 1 px: no resize";
    t.platform_window(window).simulate_resize({update_window_width, update_window_height_with_notes - 2});
    redraw();
    EXPECT_EQ(t.platform_window(window).content_size().height, update_window_height_with_notes);
}

TEST_F(UpdateWindowTest, TheThemeChoiceAndTheWindowsAppearancePickTheBackground) {
    const auto background = [&](kelv::WindowId window) {
        const std::vector<std::uint8_t>& frame = t.platform_window(window).last_frame();
        const auto width = static_cast<std::size_t>(t.platform_window(window).frame_width());
        const std::size_t at = (3 * width + width / 2) * 4;
        return std::array<int, 3>{frame.at(at + 2), frame.at(at + 1), frame.at(at)};
    };
    const std::array<int, 3> light{0xff, 0xff, 0xff}, dark{0x1b, 0x1c, 0x1e};
    for (const auto& [theme, appearance, expected] :
         {std::tuple{std::uint8_t{0}, kelv::WindowAppearance::dark, light},
          std::tuple{std::uint8_t{1}, kelv::WindowAppearance::light, dark},
          std::tuple{std::uint8_t{2}, kelv::WindowAppearance::light, light},
          std::tuple{std::uint8_t{2}, kelv::WindowAppearance::vibrant_dark, dark}}) {
        SCOPED_TRACE(::testing::Message() << int(theme) << " " << int(appearance));
        t.app().global<Updates>().theme = theme;
        const kelv::WindowId window = open();
        t.platform_window(window).simulate_appearance(appearance);
        redraw();
        EXPECT_EQ(background(window), expected);
        ASSERT_TRUE(take_update_window(t.app()));
        t.app().close_window(window);
    }

    const kelv::WindowId window = open();
    set_update_theme(t.app(), 1);
    t.run_until_parked();
    EXPECT_EQ(background(window), dark) << "the theme watcher's change reaches the open window";
    EXPECT_EQ(t.app().global<Updates>().theme, 1);
}

TEST_F(UpdateWindowTest, ThePrimaryButtonChecksDownloadsAndInstallsAndADisabledOneDoesNothing) {
    updater->set_phase({.kind = Kind::Idle});
    kelv::WindowId window = open();
    updater->check_finds = Kind::Available;
    t.click_id(window, "update-primary");
    EXPECT_EQ(updater->checks, std::vector<std::uint8_t>{core::check_trigger_user});
    EXPECT_EQ(node("update-primary")->label, *texts().primary_label) << "redrawn after the check";

    updater->set_phase({.kind = Kind::Checking});
    redraw();
    t.click_id(window, "update-primary");
    EXPECT_EQ(updater->checks.size(), 1u) << "a disabled button ignores its click";

    updater->set_phase({.kind = Kind::UpToDate});
    updater->require_update(true);
    redraw();
    t.click_id(window, "update-primary");
    EXPECT_EQ(updater->checks.back(), core::check_trigger_user_required) << "check again while an update is required";

    updater->require_update(false);
    updater->set_phase({.kind = Kind::Available});
    redraw();
    t.click_id(window, "update-primary");
    EXPECT_EQ(updater->downloads, 1);
    EXPECT_EQ(updater->installs, 0) << "the restart waits for its own button";
    EXPECT_EQ(node("update-primary")->label, "Install and Restart");
    t.click_id(window, "update-primary");
    EXPECT_EQ(updater->installs, 1);
    EXPECT_EQ(quits, 1) << "no file work runs";
}

// The forced window opens while its check runs; Quit is pressed where it was
// just as the check lands and adds the download button.
TEST_F(UpdateWindowTest, UnderAForcedPolicyQuitStaysPutWhileTheCheckLands) {
    updater->require_update(true);
    updater->set_phase({.kind = Kind::Checking});
    const kelv::WindowId window = open();
    const std::optional<kelv::Bounds> quit = t.bounds_of(window, "update-dismiss");
    ASSERT_TRUE(quit);
    ASSERT_EQ(node("update-dismiss")->label, "Quit");
    for (const Kind landed : {Kind::Available, Kind::CheckFailed, Kind::UpToDate}) {
        SCOPED_TRACE(core::update_phase_name({.kind = landed}));
        updater->set_phase({.kind = landed});
        redraw();
        EXPECT_EQ(t.bounds_of(window, "update-dismiss"), quit) << "Quit has not moved";
    }
    updater->set_phase({.kind = Kind::Available});
    redraw();
    ASSERT_TRUE(node("update-primary"));
    t.click(window, quit->center());
    t.run_until_parked();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(updater->downloads, 0) << "the press meant for Quit started nothing";
}

TEST_F(UpdateWindowTest, AStartAfterAFailedInstallOpensTheWindowOnceToSayIt) {
    for (const auto phase : {core::UpdateResultPhase::installed, core::UpdateResultPhase::rolledBack,
                             core::UpdateResultPhase::restoreFailed}) {
        updater->fields.last_result = core::UpdateResult{.version = "2.0.0", .phase = phase};
        open_update_window_after_failed_install(t.app());
        t.run_until_parked();
        ASSERT_EQ(shown_window().has_value(), phase != core::UpdateResultPhase::installed);
        if (!shown_window()) continue;
        EXPECT_EQ(node("update-detail")->label, *texts().detail);
        t.app().close_window(*take_update_window(t.app()));
        t.run_until_parked();
    }
    EXPECT_TRUE(updater->checks.empty()) << "the window only tells";
}

TEST_F(UpdateWindowTest, LaterClosesTheWindowAndKeepsTheUpdateWhileQuitEndsTheProgram) {
    updater->set_phase({.kind = Kind::ReadyToInstall});
    kelv::WindowId window = open(true);
    EXPECT_EQ(node("update-dismiss")->label, texts(true).dismiss_label);
    open_update_window(t.app(), true, no_update_check);
    t.run_until_parked();
    EXPECT_EQ(node("update-dismiss")->label, texts(true).dismiss_label) << "announcing again keeps the title";
    open_update_window(t.app(), false, no_update_check);
    t.run_until_parked();
    EXPECT_EQ(shown_window(), window) << "one window";
    EXPECT_EQ(t.platform_window(window).title(), texts(false).title) << "reopened without announcing";
    open_update_window(t.app(), true, no_update_check);
    t.run_until_parked();
    EXPECT_EQ(t.platform_window(window).title(), texts(false).title) << "a plain window stays plain";

    ASSERT_TRUE(take_update_window(t.app()));
    t.app().close_window(window);
    window = open(true);
    t.click_id(window, "update-dismiss");
    EXPECT_FALSE(t.app().global<Updates>().window);
    EXPECT_EQ(t.app().window(window), nullptr);
    EXPECT_EQ(updater->snapshot().phase.kind, Kind::ReadyToInstall);
    EXPECT_EQ(quits, 0);

    updater->require_update(true);
    window = open();
    t.click_id(window, "update-dismiss");
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateWindowTest, AWindowClosedByTheWindowManagerIsOpenedAfreshAndTheDownloadPageOpensItsAddress) {
    const kelv::WindowId first = open();
    ASSERT_TRUE(t.platform_window(first).simulate_close_request());
    t.run_until_parked();
    refresh_update_window(t.app()); // the stale record reaches no view
    const kelv::WindowId second = open();
    EXPECT_NE(first, second);

    core::UpdateWindowTexts shown = texts();
    shown.download_page_label = "Download Page";
    int opened = 0;
    const kelv::WindowId page = t.open_window({update_window_width, update_window_height}, [&](kelv::Window&, kelv::App&) {
        return update_window_content(shown, uikit::Palette::for_mode(false),
                                     {.primary = {}, .dismiss = {}, .download_page = [&](kelv::App&) { ++opened; }});
    });
    t.click_id(page, "update-download-page");
    EXPECT_EQ(opened, 1);
}

TEST_F(UpdateWindowTest, TheWindowManagersCloseWaitsForTheInstallAndQuitsUnderTheGate) {
    const struct {
        Kind kind;
        bool required, closes;
        int quits;
    } cases[] = {
        {Kind::Downloading, false, true, 0}, {Kind::Installing, true, false, 0}, {Kind::Checking, false, true, 0},
        {Kind::Available, false, true, 0},    {Kind::Available, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " required " << c.required);
        quits = 0;
        updater->set_phase({.kind = c.kind});
        updater->require_update(c.required);
        const kelv::WindowId window = open();
        EXPECT_EQ(t.platform_window(window).simulate_close_request(), c.closes);
        t.run_until_parked();
        EXPECT_EQ(shown_window().has_value(), !c.closes);
        EXPECT_EQ(quits, c.quits);
        if (shown_window()) t.app().close_window(*take_update_window(t.app()));
        t.run_until_parked();
    }
}

// The tasks on the virtual clock.
class UpdateTasksTest : public UpdateWindowTest {};

TEST_F(UpdateTasksTest, TheHourlyRoundChecksWhenAllowedAndPreparesWhatItFinds) {
    kelv::Task<void> rounds = t.app().foreground_executor().spawn(periodic_update_task(t.app()));
    t.run_until_parked();
    EXPECT_EQ(updater->policy_loads, 1) << "the first round at once";
    EXPECT_EQ(updater->checks, std::vector<std::uint8_t>{core::check_trigger_automatic});
    EXPECT_FALSE(shown_window()) << "nothing found";
    t.advance_clock(update_check_period - 1s);
    EXPECT_EQ(updater->policy_loads, 1);
    t.advance_clock(1s);
    EXPECT_EQ(updater->policy_loads, 2);

    updater->fields.prefs.auto_check = false;
    t.advance_clock(update_check_period);
    EXPECT_EQ(updater->policy_loads, 3);
    EXPECT_EQ(updater->checks.size(), 2u) << "autoCheck off: no check";

    updater->require_update(true);
    updater->fields.prefs.auto_check = true;
    t.advance_clock(update_check_period);
    EXPECT_TRUE(shown_window()) << "an update is required";
    EXPECT_EQ(updater->checks.back(), core::check_trigger_user_required) << "the window's check, no automatic one";
    EXPECT_EQ(updater->checks.size(), 3u);
    ASSERT_TRUE(take_update_window(t.app()));

    updater->require_update(false);
    updater->check_finds = Kind::Available;
    updater->download_outcome = 1;
    t.advance_clock(update_check_period);
    EXPECT_EQ(updater->downloads, 1);
    EXPECT_EQ(updater->installs, 0) << "the hourly path stops at ready";
    ASSERT_TRUE(shown_window()) << "announced";
    EXPECT_EQ(t.platform_window(*shown_window()).title(), texts(true).title);
}

TEST_F(UpdateTasksTest, APolicyReloadThatChangesTheGateBringsTheWindowUp) {
    updater->require_update(true);
    refresh_update_policy(t.app());
    t.run_until_parked();
    EXPECT_EQ(updater->policy_loads, 1);
    EXPECT_FALSE(shown_window()) << "the gate held before already";
    updater->policy_changes = true;
    refresh_update_policy(t.app());
    t.run_until_parked();
    ASSERT_TRUE(shown_window());
    EXPECT_EQ(t.platform_window(*shown_window()).title(), texts().title);
    EXPECT_EQ(updater->checks, std::vector<std::uint8_t>{core::check_trigger_user_required});
}

TEST_F(UpdateTasksTest, ABurstOfProgressCostsOneRedraw) {
    open();
    int redraws = 0;
    kelv::Subscription counting = t.app().observe_id(t.app().global<Updates>().window->view.id(),
                                                     [&](kelv::App&) { ++redraws; });
    auto [sender, receiver] = kelv::unbounded<std::uint8_t>();
    kelv::Task<void> reading = t.app().foreground_executor().spawn(read_download_progress(t.app(), std::move(receiver)));
    t.run_until_parked();
    for (std::uint8_t p = 0; p <= 30; ++p) (void)sender.send(p);
    t.run_until_parked();
    EXPECT_EQ(redraws, 1);
    (void)sender.send(31);
    t.run_until_parked();
    EXPECT_EQ(redraws, 2);
    { auto closing = std::move(sender); }
    t.run_until_parked();
    EXPECT_TRUE(reading.is_ready()) << "the reading ends with the download";
    EXPECT_EQ(redraws, 2);
}

TEST_F(UpdateTasksTest, AnAnnouncedDownloadOpensTheWindowAndTheUsersInstallsRightAfter) {
    updater->set_phase({.kind = Kind::Available});
    updater->download_outcome = 1;
    start_update_download(t.app(), updater, false);
    t.run_until_parked();
    ASSERT_TRUE(shown_window());
    EXPECT_EQ(t.platform_window(*shown_window()).title(), texts(true).title);
    EXPECT_EQ(updater->installs, 0);

    updater->set_phase({.kind = Kind::Available});
    start_update_download(t.app(), updater, true);
    t.run_until_parked();
    EXPECT_EQ(updater->installs, 1);
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateTasksTest, ADownloadGoesOnBehindAClosedWindowAndAsksBeforeItInstalls) {
    updater->set_phase({.kind = Kind::Downloading, .percent = 37});
    kelv::WindowId window = open();
    t.click_id(window, "update-dismiss");
    EXPECT_EQ(updater->cancels, 1) << "Cancel stops the download";
    EXPECT_EQ(shown_window(), window) << "and the window stays";
    EXPECT_EQ(node("update-primary")->label, *texts().primary_label);
    EXPECT_FALSE(disabled(node("update-primary"))) << "offered again";

    updater->set_phase({.kind = Kind::Downloading});
    redraw();
    ASSERT_TRUE(t.platform_window(window).simulate_close_request());
    t.run_until_parked();
    EXPECT_FALSE(shown_window());
    updater->set_phase({.kind = Kind::Available});
    start_update_download(t.app(), updater, true);
    t.run_until_parked();
    EXPECT_EQ(updater->installs, 0) << "no restart the user cannot see coming";
    ASSERT_TRUE(shown_window());
    EXPECT_EQ(t.platform_window(*shown_window()).title(), texts(true).title) << "the prepared update is announced";
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdateTasksTest, RunWhenIdleWaitsForFileWorkForTwelveSecondsAtMost) {
    int calls = 0;
    const auto count = [&](kelv::App&) { ++calls; };
    kelv::Task<bool> at_once = t.app().foreground_executor().spawn(run_when_idle(t.app(), count));
    t.run_until_parked();
    EXPECT_EQ(calls, 1);

    auto copying = std::make_unique<FileWorkGuard>();
    kelv::Task<bool> after_copy = t.app().foreground_executor().spawn(run_when_idle(t.app(), count));
    t.advance_clock(5s);
    EXPECT_EQ(calls, 1);
    copying.reset();
    t.advance_clock(update_idle_poll_interval);
    EXPECT_EQ(calls, 2) << "at the next poll";

    copying = std::make_unique<FileWorkGuard>();
    kelv::Task<bool> given_up = t.app().foreground_executor().spawn(run_when_idle(t.app(), count));
    t.advance_clock(update_idle_wait_limit + 1s);
    ASSERT_TRUE(given_up.is_ready());
    EXPECT_FALSE(given_up.get());
    EXPECT_EQ(calls, 2);
}

TEST_F(UpdateTasksTest, AnInstallThatCannotQuitWithinTwelveSecondsIsOfferedAgain) {
    updater->set_phase({.kind = Kind::ReadyToInstall});
    const kelv::WindowId window = open();
    FileWorkGuard copying;
    t.click_id(window, "update-primary");
    EXPECT_EQ(updater->snapshot().phase.kind, Kind::Installing);
    EXPECT_TRUE(disabled(node("update-primary")));
    t.advance_clock(update_idle_wait_limit + 1s);
    EXPECT_EQ(quits, 0) << "the program stays";
    EXPECT_EQ(updater->snapshot().phase.kind, Kind::Available);
    EXPECT_EQ(node("update-primary")->label, *texts().primary_label);
    EXPECT_FALSE(disabled(node("update-primary"))) << "the install is offered again";
}

TEST_F(UpdateTasksTest, EachQuitRequestQuitsOnceTheCopyEndsWithinTwelveSeconds) {
    auto [sender, receiver] = kelv::unbounded<bool>();
    spawn_quit_request_task(t.app(), std::move(receiver));
    auto copying = std::make_unique<FileWorkGuard>();
    (void)sender.send(true);
    t.advance_clock(update_idle_wait_limit + 1s);
    EXPECT_EQ(quits, 0) << "the copy still runs";
    (void)sender.send(true);
    t.advance_clock(3s);
    copying.reset();
    t.advance_clock(update_idle_poll_interval);
    EXPECT_EQ(quits, 1) << "the next request waited anew";
    { auto closing = std::move(sender); }
    t.run_until_parked();
}

TEST(UpdateBackgroundSteps, TheDownloadLetsGoOfItsSenderAndThePeriodicStepChecksOnlyWhenItMay) {
    auto updater = std::make_shared<testing::FakeUpdater>();
    updater->download_fails = true;
    auto [sender, receiver] = kelv::unbounded<std::uint8_t>();
    EXPECT_EQ(update_download_step(updater, std::move(sender)), 0u) << "a failed download prepares nothing";
    EXPECT_EQ(updater.use_count(), 1);
    std::vector<std::uint8_t> sent;
    while (auto p = receiver.try_recv()) sent.push_back(*p);
    EXPECT_EQ(sent, updater->download_percents);
    EXPECT_TRUE(receiver.is_closed()) << "the window's reading ends";

    struct Case {
        bool required, auto_check, gate_changed;
        Kind finds;
        PeriodicAnswer answer;
        std::size_t checks;
    };
    for (const Case& c : {Case{false, true, false, Kind::Available, {.fetch = true}, 1},
                          Case{false, true, true, Kind::UpToDate, {.gate_changed = true}, 1},
                          Case{false, false, false, Kind::Available, {}, 0},
                          Case{true, true, false, Kind::Available, {.required = true}, 0}}) {
        auto u = std::make_shared<testing::FakeUpdater>();
        u->require_update(c.required);
        u->fields.prefs.auto_check = c.auto_check;
        u->policy_changes = c.gate_changed;
        u->check_finds = c.finds;
        const std::uint32_t word = update_periodic_step(u);
        EXPECT_EQ(unpack_periodic_answer(word), c.answer) << word;
        EXPECT_EQ(word, pack_periodic_answer(c.answer));
        EXPECT_EQ(u->checks.size(), c.checks);
        EXPECT_EQ(u.use_count(), 1);
    }
    EXPECT_EQ(pack_periodic_answer({.gate_changed = true, .required = true, .fetch = true}), 0x010101u);
}

} // namespace
} // namespace vorna::ui
