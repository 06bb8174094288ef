#include "ui/explorer/update_steps.h"

#include <gtest/gtest.h>

#include <mutex>

#include "ui/explorer/hub_global.h"

namespace vorna::ui {
namespace {

// An updater whose check moves the running build behind or past the
// supported one, and whose install asks the idle hook once.
class FakeUpdater final : public core::Updater {
  public:
    core::UpdateSnapshot fields{.policy = {.url = "p",
                                           .policy = core::UpdatePolicy{.latest_version = "2",
                                                                        .latest_build = 20,
                                                                        .min_supported_build = 10},
                                           .installed_build = 15}};
    std::uint64_t build_after_check = 15;
    bool policy_changed = false;
    std::optional<bool> idle_answer;

    core::UpdateSnapshot snapshot() const override {
        std::lock_guard lock(mutex_);
        return fields;
    }
    PolicyLoad load_policy() override { return {.gate_changed = policy_changed}; }
    core::UpdatePhase check_now(std::uint8_t) override {
        std::lock_guard lock(mutex_);
        fields.policy.installed_build = build_after_check;
        return fields.phase;
    }
    std::expected<bool, std::string> install_prepared(bool, IdleHook idle) override {
        idle_answer = idle(0);
        return *idle_answer;
    }
    std::expected<std::uint8_t, std::string> download_update(const DownloadPercent&) override { return 0; }
    bool auto_update_ready() const override { return false; }
    void reoffer_unfinished_install() override {}

  private:
    mutable std::mutex mutex_;
};

TEST(UpdateSteps, ACheckReportsWhetherTheRequiredUpdateTestChanged) {
    struct Case {
        std::uint64_t before, after;
        bool changed;
    };
    for (const Case c : {Case{15, 15, false}, Case{15, 9, true}, Case{9, 15, true}, Case{9, 8, false}}) {
        auto updater = std::make_shared<FakeUpdater>();
        updater->fields.policy.installed_build = c.before;
        updater->build_after_check = c.after;
        EXPECT_EQ(check_updates_step(updater, 1), c.changed) << c.before << " -> " << c.after;
        EXPECT_EQ(updater.use_count(), 1) << "the step let go of the updater";
    }
    auto updater = std::make_shared<FakeUpdater>();
    updater->policy_changed = true;
    EXPECT_TRUE(refresh_update_policy_step(updater));
}

TEST(UpdateSteps, TheInstallWaitsWhileFileWorkRuns) {
    auto updater = std::make_shared<FakeUpdater>();
    {
        FileWorkGuard copying;
        EXPECT_EQ(install_update_step(updater), false);
        EXPECT_EQ(updater->idle_answer, false) << "a transfer runs";
    }
    EXPECT_EQ(install_update_step(updater), true);
}

} // namespace
} // namespace vorna::ui
