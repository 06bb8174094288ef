// What the update window's background steps need of the updater: a
// snapshot of its state and its blocking operations. The updater
// behind it locks its own shared state, so each operation may be called
// from a background thread.
#pragma once

#include <cerrno>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/store/store_error.h"
#include "core/update/update_policy.h"
#include "core/update/update_values.h"

namespace vorna::core {

class Updater {
  public:
    virtual ~Updater() = default;

    struct PolicyLoad {
        std::optional<CachedPolicy> cached; // the policy this load fetched, when it was valid
        bool gate_changed = false;          // the required-update test changed while the policy loaded
    };
    // Asked before installing, again and again until it answers true, with a
    // value of the updater's own.
    using IdleHook = std::function<bool(std::uint64_t)>;

    virtual UpdateSnapshot snapshot() const = 0;
    // The known policy, from memory only: the window asks it while drawing
    // and on every key, where a snapshot may read the kept record from disk.
    virtual PolicyState policy_now() const { return snapshot().policy; }
    virtual PolicyLoad load_policy() = 0;
    // Runs an update check unless one runs, and keeps its outcome; the phase
    // it ended in (Checking at once when another check runs).
    virtual UpdatePhase check_now(std::uint8_t trigger) = 0;
    // True when the install of the prepared update was started.
    virtual std::expected<bool, std::string> install_prepared(bool restart, IdleHook idle) = 0;

    // Called on the download's thread with the percentage just stored in the state.
    using DownloadPercent = std::function<void(std::uint8_t percent)>;
    // Downloads, verifies and unpacks the offered release beside the app: 0
    // when nothing further is to be done, 1 when the prepared update is to be
    // announced now, 2 when it was recorded for the next start; the failure's
    // text otherwise.
    virtual std::expected<std::uint8_t, std::string> download_update(const DownloadPercent& progress) = 0;
    // Stops a running download: the download ends within a moment, removes
    // what it had fetched and unpacked, and the release is offered again.
    // False when no download runs.
    virtual bool cancel_download() { return false; }
    // The last check was the automatic one and found an update the preferences let it fetch.
    virtual bool auto_update_ready() const = 0;
    // The install was handed over but the program could not end for it: the
    // worker rolls back and takes the prepared files with it, so an install
    // still showing as running is offered again instead.
    virtual void reoffer_unfinished_install() = 0;

    // Stores and saves the update preferences.
    virtual std::optional<StoreError> set_prefs(UpdatePrefs prefs) {
        (void)prefs;
        return base::OsError::os(ENOTSUP);
    }
    // Scripted runs point a development build at a local feed and a test
    // installation; empty sources undo it. False when this updater refuses,
    // as every production one does.
    virtual bool use_test_endpoints(const UpdateSources& sources, std::optional<std::filesystem::path> install) {
        (void)sources, (void)install;
        return false;
    }
};

} // namespace vorna::core
