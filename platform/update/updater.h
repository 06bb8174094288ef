// The one updater of the program: it checks the signed feed, chooses the
// release this build may take and keeps its state behind one mutex, which
// is never held across the network or a wait. The user interface reads
// only snapshots of that state.
#pragma once

#include <chrono>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "core/update/update_records.h"
#include "core/update/update_policy.h"
#include "core/update/updater.h"
#include "platform/update/install_worker.h"
#include "platform/update/running_build.h"
#include "platform/update/update_folders.h"

namespace vorna::platform {

// What an updater is made from.
struct UpdaterInputs {
    RunningBuild running;
    std::string language; // "ko" or "en": the release notes' language
    std::optional<std::filesystem::path> data_folder;
    std::shared_ptr<const core::UpdateFetcher> fetcher;
    core::UpdateSources sources;
    std::optional<InstalledApp> installed_app;
    SystemPackageTools package_tools; // the privileged helper's route
};

// What scripted runs read of the updater: its channel, data folder and the
// identity a package must match.
struct UpdaterProfile {
    std::string channel; // "production" or "development"
    std::optional<std::filesystem::path> data_folder;
    core::BuildIdentity identity;
};

class Updater final : public core::Updater {
  public:
    // The program's updater: this build's identity, sources and installed
    // app, curl as its transport and the data folder of this build.
    static std::shared_ptr<Updater> start(std::string language);
    // Reads the cached policy, the last install's outcome (deleting it), the
    // kept-files record and the preferences; no network.
    static std::shared_ptr<Updater> create(UpdaterInputs inputs);

    core::UpdateSnapshot snapshot() const override;
    core::PolicyState policy_now() const override;
    PolicyLoad load_policy() override;
    core::UpdatePhase check_now(std::uint8_t trigger) override;
    std::expected<bool, std::string> install_prepared(bool restart, IdleHook idle) override;

    // Installs a pending update recorded by an earlier run; true when the
    // install worker runs and the program must end without a window.
    bool apply_pending_at_start();
    // Drops the prepared install's files unless the pending record still
    // names them for the next start.
    void settle_prepared_install();
    enum class Handover : std::uint8_t { started, approval_dismissed };
    // Hands the prepared install to the install worker, or a system
    // package's to its privileged helper.
    std::expected<Handover, std::string> launch_install_worker(const core::PendingInstall& prepared);
    bool auto_update_ready() const override;
    void reoffer_unfinished_install() override;
    std::optional<core::StoreError> set_prefs(core::UpdatePrefs prefs) override;
    bool use_test_endpoints(const core::UpdateSources& sources, std::optional<std::filesystem::path> install) override;
    UpdaterProfile profile_record() const;
    // Development builds only: new sources and installed-app location, and a
    // fresh state; a check running meanwhile is dropped.
    bool override_sources(const core::DevUpdateOverrides& overrides, std::optional<std::string> app_location);
    std::expected<std::vector<core::Release>, std::string> verify_feed(std::string_view document) const;

    std::string_view channel_name() const;

    std::expected<std::uint8_t, std::string> download_update(const DownloadPercent& progress) override;
    bool cancel_download() override;
    // Proves the prepared install is the package the signed feed copy names,
    // unpacked into this app's own stage as an app built for it.
    std::expected<void, base::OsError> verify_candidate(const core::PendingInstall& record,
                                                        const InstalledApp& installed,
                                                        const core::UpdateSources& sources) const;
    std::optional<core::PendingInstall> prepared_install() const;

  private:
    explicit Updater(UpdaterInputs inputs);
    core::UpdateState fresh_state() const;
    void read_kept_record() const;
    std::expected<Handover, std::string> launch_folder_install(const core::PendingInstall& prepared,
                                                              const InstalledApp& installed);
    std::expected<Handover, std::string> launch_package_install(const core::PendingInstall& prepared,
                                                               const InstalledApp& installed);
    void ask_other_roles_to_quit() const;
    // The pending install of an earlier run handed to the worker; false when
    // there is none or it may not be installed (its files are dropped then).
    bool install_recorded_pending();
    // New sources and installed app with a fresh state, and the given policy
    // or a fresh one; the prepared install, made for the old ones, goes.
    // Development builds only.
    bool replace_sources(core::UpdateSources sources, std::optional<InstalledApp> installed,
                         std::optional<core::PolicyState> policy = std::nullopt);

    const RunningBuild running_;
    const std::string language_;
    const std::optional<std::filesystem::path> data_folder_;
    const std::shared_ptr<const core::UpdateFetcher> fetcher_;
    const SystemPackageTools package_tools_;
    // Read once at creation, never changed after.
    std::vector<std::string> refused_versions_;

    mutable std::mutex mutex_;
    core::UpdateSources sources_;
    core::PolicyState policy_;
    bool policy_fetch_running_ = false;
    std::optional<InstalledApp> installed_app_;
    core::UpdatePrefs prefs_;
    mutable core::UpdateState state_;
    std::shared_ptr<const std::string> last_feed_;
    std::optional<core::PendingInstall> prepared_;
    // The running download's: Cancel requests a stop on it.
    std::optional<std::stop_source> download_stop_;
    mutable std::optional<std::chrono::steady_clock::time_point> kept_read_;
    // What the run had before a scripted run's first test endpoints, given
    // back when they are removed.
    struct OwnSources {
        core::UpdateSources sources;
        std::optional<InstalledApp> installed;
        core::PolicyState policy;
    };
    std::optional<OwnSources> own_sources_;
};

} // namespace vorna::platform
