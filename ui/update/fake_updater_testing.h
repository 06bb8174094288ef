// An updater for the update window's tests: a snapshot the test sets, and
// operations that count their calls and take the phase the test asks for.
// The real updater's own tests cover the network and the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/update/updater.h"

namespace vorna::ui::testing {

class FakeUpdater final : public core::Updater {
  public:
    using Kind = core::UpdatePhase::Kind;

    FakeUpdater() { fields.version = "1.2.0"; }

    core::UpdateSnapshot snapshot() const override {
        std::lock_guard lock(mutex_);
        return fields;
    }
    PolicyLoad load_policy() override {
        std::lock_guard lock(mutex_);
        ++policy_loads;
        return {.gate_changed = policy_changes};
    }
    core::UpdatePhase check_now(std::uint8_t trigger) override {
        std::lock_guard lock(mutex_);
        checks.push_back(trigger);
        fields.trigger = trigger;
        fields.phase = {.kind = check_finds};
        return fields.phase;
    }
    std::expected<bool, std::string> install_prepared(bool, IdleHook) override {
        std::lock_guard lock(mutex_);
        ++installs;
        if (install_starts) fields.phase = {.kind = Kind::Installing};
        return install_starts;
    }
    std::expected<std::uint8_t, std::string> download_update(const DownloadPercent& progress) override {
        {
            std::lock_guard lock(mutex_);
            ++downloads;
            fields.phase = {.kind = Kind::Downloading};
        }
        for (const std::uint8_t percent : download_percents) {
            {
                std::lock_guard lock(mutex_);
                fields.phase.percent = percent;
            }
            if (progress) progress(percent);
        }
        std::lock_guard lock(mutex_);
        if (download_fails) {
            fields.phase = {.kind = Kind::DownloadFailed};
            return std::unexpected(std::string("묶음 무결성 확인 실패"));
        }
        fields.phase = {.kind = Kind::ReadyToInstall};
        return download_outcome;
    }
    bool cancel_download() override {
        std::lock_guard lock(mutex_);
        ++cancels;
        if (fields.phase.kind != Kind::Downloading) return false;
        fields.phase = {.kind = Kind::Available};
        return true;
    }
    bool auto_update_ready() const override {
        std::lock_guard lock(mutex_);
        return fields.trigger == core::check_trigger_automatic && fields.phase.kind == Kind::Available;
    }
    void reoffer_unfinished_install() override {
        std::lock_guard lock(mutex_);
        if (fields.phase.kind == Kind::Installing) fields.phase = {.kind = Kind::Available};
    }

    void set_phase(core::UpdatePhase phase) {
        std::lock_guard lock(mutex_);
        fields.phase = phase;
    }
    // A policy whose floor lies above the running build.
    void require_update(bool required) {
        std::lock_guard lock(mutex_);
        fields.policy = {.url = "http://127.0.0.1/policy",
                         .policy = core::UpdatePolicy{.latest_version = "2.0.0", .latest_build = 20, .min_supported_build = 10},
                         .installed_build = required ? 5u : 15u};
        fields.build = fields.policy.installed_build;
    }

    // Set by the test before the call that reads it; read after.
    core::UpdateSnapshot fields;
    Kind check_finds = Kind::UpToDate;
    bool policy_changes = false;
    bool install_starts = true;
    std::uint8_t download_outcome = 0;
    bool download_fails = false;
    std::vector<std::uint8_t> download_percents{10, 40, 70, 100};
    std::vector<std::uint8_t> checks;
    int policy_loads = 0, downloads = 0, installs = 0, cancels = 0;

  private:
    mutable std::mutex mutex_;
};

} // namespace vorna::ui::testing
