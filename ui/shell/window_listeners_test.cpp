#include "ui/shell/window_listeners.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "ui/chrome/overlay_layers.h"
#include "ui/explorer/app_actions.h"
#include "ui/explorer/explorer_test_harness.h"
#include "ui/shell/windows.h"
#include "ui/update/fake_updater_testing.h"

namespace vorna::ui {
namespace {

using testing::ExplorerHarness;
using testing::ScopedEnv;

class WindowListenersTest : public vorna::testing::TempFolderTest {
  protected:
    // One explorer window wired as application set-up wires it, waiting for its
    // saved placement, with the update record and a count of update checks.
    kelv::Entity<ExplorerView> open_wired(ExplorerHarness& h) {
        kelv::Entity<ExplorerView> view = h.open(temp.make_folder("start").string());
        h.t.app().set_global(Updates{.updater = updater});
        h.t.app().set_global(DeferredPlacement{{h.last_window}});
        wire_explorer_window(h.t.app(), h.last_window, view.downgrade(), false);
        return view;
    }
    static bool placement_pending(ExplorerHarness& h) { return !h.t.app().global<DeferredPlacement>().windows.empty(); }
    std::shared_ptr<testing::FakeUpdater> updater = std::make_shared<testing::FakeUpdater>();
    std::size_t checks() const { return updater->checks.size(); }
};

TEST_F(WindowListenersTest, ActivationsChecksForUpdatesAtMostEveryThirtySecondsAndEndsThePlacementWait) {
    ExplorerHarness h(temp.make_folder("data"));
    open_wired(h);
    kelv::TestPlatformWindow& window = h.t.platform_window(h.last_window);

    window.simulate_active(false);
    EXPECT_EQ(checks(), 0) << "leaving the window checks nothing";
    EXPECT_TRUE(placement_pending(h)) << "leaving the window keeps the placement waiting";
    window.simulate_active(true);
    h.t.run_until_parked();
    EXPECT_EQ(checks(), 1);
    EXPECT_FALSE(placement_pending(h));
    h.t.advance_clock(activation_check_interval - std::chrono::seconds(1));
    window.simulate_active(false);
    window.simulate_active(true);
    h.t.run_until_parked();
    EXPECT_EQ(checks(), 1) << "29 seconds later";
    h.t.advance_clock(std::chrono::seconds(1));
    window.simulate_active(false);
    window.simulate_active(true);
    h.t.run_until_parked();
    EXPECT_EQ(checks(), 2) << "30 seconds after the first";
}

TEST_F(WindowListenersTest, OnlyLeavingTheScreenEndsThePlacementWait) {
    ExplorerHarness h(temp.make_folder("data"));
    open_wired(h);
    kelv::TestPlatformWindow& window = h.t.platform_window(h.last_window);
    window.simulate_maximized(true);
    EXPECT_TRUE(placement_pending(h)) << "a state change that keeps it shown";
    window.simulate_shown(true);
    EXPECT_TRUE(placement_pending(h));
    window.simulate_shown(false);
    EXPECT_FALSE(placement_pending(h));
    EXPECT_EQ(checks(), 0);
}

TEST_F(WindowListenersTest, TheWindowFollowsTheDesktopsAppearanceOnlyWhenTheThemeSaysSo) {
    struct Case {
        std::optional<std::string> theme; // VORNA_THEME; none: the saved setting, which follows the desktop
        bool dark_after;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{"light", false}, Case{"dark", true}}) {
        ScopedEnv theme("VORNA_THEME", c.theme);
        ExplorerHarness h(temp.make_folder("data-" + c.theme.value_or("system")));
        ScopedEnv data("VORNA_DATA_DIR", h.services.data_folder->string());
        kelv::Entity<ExplorerView> view = open_wired(h);
        h.t.platform_window(h.last_window).simulate_appearance(kelv::WindowAppearance::dark);
        h.t.run_until_parked();
        EXPECT_EQ(h.read(view).palette.background, uikit::Palette::for_mode(c.dark_after).background)
            << c.theme.value_or("system");
    }
}

} // namespace
} // namespace vorna::ui
