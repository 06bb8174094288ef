// The updater's install: the prepared update handed to the install worker
// or to a system package's privileged helper, a pending install taken up at
// start and a prepared one settled when the program sets up.
#include <unistd.h>

#include <thread>

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/store/json_store.h"
#include "core/update/package_verification.h"
#include "core/update/platform_names.h"
#include "platform/app_env/instance_log.h"
#include "platform/update/updater.h"

namespace vorna::platform {

namespace {

using namespace std::chrono_literals;
using Kind = core::UpdatePhase::Kind;

constexpr std::string_view candidate_list_file = "candidate-files.sha256";
constexpr auto ready_poll = 100ms;
constexpr auto role_poll = 200ms;
constexpr auto role_patience = 14s;

std::string result_json(std::string_view phase, std::string_view version, std::string_view channel) {
    core::json::JsonObject members;
    members.push_back({.key = "phase", .value = core::json::JsonValue(phase)});
    members.push_back({.key = "version", .value = core::json::JsonValue(version)});
    members.push_back({.key = "channel", .value = core::json::JsonValue(channel)});
    return core::json::to_json_compact(core::json::JsonValue(std::move(members))).value_or("{}");
}

} // namespace

void Updater::ask_other_roles_to_quit() const {
    for (const InstanceRole role : other_instance_roles()) {
        const bool asked = send_quit_request(single_instance_dir(), role, data_folder_);
        instance_log("update asked " + std::string(role_name(role)) + " to quit: " + (asked ? "true" : "false"));
    }
}

std::expected<Updater::Handover, std::string> Updater::launch_install_worker(const core::PendingInstall& prepared) {
    std::optional<InstalledApp> installed;
    {
        std::lock_guard lock(mutex_);
        installed = installed_app_;
    }
    if (!installed || installed->path.empty()) return std::unexpected(std::string("설치 위치"));
    if (installed->debian) return launch_package_install(prepared, *installed);
    return launch_folder_install(prepared, *installed);
}

std::expected<Updater::Handover, std::string> Updater::launch_folder_install(const core::PendingInstall& prepared,
                                                                             const InstalledApp& installed) {
    const auto text = [](const base::OsError& error) { return std::unexpected(error.display_text()); };
    if (auto listed = core::check_file_list(installed.path, installed.platform); !listed) return text(listed.error());
    if (!data_folder_) return std::unexpected(std::string("프로필 없음"));
    core::UpdateSources sources;
    {
        std::lock_guard lock(mutex_);
        sources = sources_;
    }
    if (auto verified = verify_candidate(prepared, installed, sources); !verified) return text(verified.error());

    const std::filesystem::path candidate_list = prepared.cache / candidate_list_file;
    std::expected<void, base::OsError> listed;
    if (auto manifest = core::digest_manifest(prepared.candidate); !manifest)
        listed = std::unexpected(manifest.error());
    else
        listed = core::write_store_text(candidate_list,
                                        file_list_header(prepared.build, installed.path) + "\n" + *manifest);
    if (!listed) {
        instance_log("update could not list the candidate files: " + listed.error().display_text());
        (void)::unlink(candidate_list.c_str());
    }

    InstallPlan plan{.pid = ::getpid(),
                     .install = installed.path,
                     .stage = prepared.stage,
                     .candidate = prepared.candidate,
                     .profile = *data_folder_,
                     .version = prepared.version,
                     .channel = std::string(channel_name()),
                     .executable = core::main_executable_path(installed.platform),
                     .trusted = *data_folder_ / installed_list_file,
                     .candidate_list = candidate_list,
                     .trusted_header = file_list_header(running_.build, installed.path),
                     .cache = prepared.cache};
    if (auto launched = plan.launch(); !launched) return std::unexpected(launched.error());
    ask_other_roles_to_quit();
    std::error_code ignored;
    std::filesystem::remove(prepared.archive, ignored);
    std::filesystem::remove(feed_copy_path(prepared.archive), ignored);
    return Handover::started;
}

std::expected<Updater::Handover, std::string> Updater::launch_package_install(const core::PendingInstall& prepared,
                                                                              const InstalledApp& installed) {
    if (!data_folder_) return std::unexpected(std::string("프로필 없음"));
    core::UpdateSources sources;
    {
        std::lock_guard lock(mutex_);
        sources = sources_;
    }
    if (auto verified = verify_candidate(prepared, installed, sources); !verified)
        return std::unexpected(verified.error().display_text());
    const bool development = running_.platform.channel == 1;
    auto outcome = run_system_package_update(development,
                                             {.version = prepared.version,
                                              .build = prepared.build,
                                              .feed = feed_copy_path(prepared.archive),
                                              .package = prepared.archive},
                                             package_tools_);
    if (!outcome) return std::unexpected(outcome.error());
    if (*outcome == PackageOutcome::dismissed) {
        instance_log("update approval dismissed");
        return Handover::approval_dismissed;
    }
    discard_pending_files(prepared);
    (void)core::write_store_text(*data_folder_ / core::update_result_file,
                                 result_json("installed", prepared.version, channel_name()));
    ask_other_roles_to_quit();
    const auto started = std::chrono::steady_clock::now();
    for (const InstanceRole role : other_instance_roles()) {
        while (instance_lock_held(single_instance_dir(), role, data_folder_) &&
               std::chrono::steady_clock::now() - started <= role_patience + 999ms)
            std::this_thread::sleep_for(role_poll);
    }
    const std::filesystem::path executable = installed.path / core::main_executable_path(installed.platform);
    auto relaunched = ChildProcess::start({.argv = {executable.string()},
                                           .environment = {"VORNA_UPDATE_WAIT_PID=" + std::to_string(::getpid())},
                                           .output = ChildStart::Stream::null,
                                           .error = ChildStart::Stream::null});
    if (relaunched) reap_in_background(std::move(*relaunched));
    else instance_log("update could not start the new app: " + relaunched.error().display_text());
    return Handover::started;
}

std::expected<bool, std::string> Updater::install_prepared(bool, IdleHook ready) {
    (void)load_policy();
    std::optional<core::PendingInstall> prepared;
    {
        std::lock_guard lock(mutex_);
        if (!core::begin_install(state_, policy_)) return false;
        prepared = prepared_;
    }
    while (ready && !ready(0)) std::this_thread::sleep_for(ready_poll);
    std::expected<Handover, std::string> handed =
        prepared ? launch_install_worker(*prepared) : std::unexpected(std::string("준비한 업데이트 없음"));
    if (!handed) instance_log("update install failed: " + handed.error());

    std::lock_guard lock(mutex_);
    if (handed && *handed == Handover::started) {
        prepared_.reset();
        if (data_folder_) core::remove_pending_install(*data_folder_);
        return true;
    }
    if (state_.phase.kind == Kind::Installing) state_.phase = {.kind = Kind::ReadyToInstall};
    if (!handed) {
        state_.install_start_failed = true;
        return std::unexpected(handed.error());
    }
    return false;
}

bool Updater::apply_pending_at_start() {
    if (!data_folder_) return false;
    std::optional<InstalledApp> here;
    {
        std::lock_guard lock(mutex_);
        here = installed_app_;
    }
    // An install a kill or a power cut stopped is settled before anything else runs from the folder.
    if (here && !here->debian) {
        auto resumed = resume_interrupted_install(*data_folder_, here->path, ::getpid());
        if (resumed && *resumed) return true;
        if (!resumed) instance_log("interrupted update not taken up: " + resumed.error());
    }
    if (core::load_pending_install(*data_folder_)) return install_recorded_pending();
    // No record names anything: before any download of this run, what
    // earlier ones left is nobody's now.
    std::error_code error;
    if (here && !here->debian && !std::filesystem::exists(*data_folder_ / install_record_file, error) && !error)
        drop_stale_update_files(here->path, *data_folder_);
    return false;
}

bool Updater::install_recorded_pending() {
    std::optional<core::PendingInstall> pending = core::load_pending_install(*data_folder_);
    if (!pending) return false;
    core::remove_pending_install(*data_folder_);
    std::optional<InstalledApp> installed;
    bool required = false;
    std::uint64_t floor = 0;
    {
        std::lock_guard lock(mutex_);
        installed = installed_app_;
        required = core::update_required(policy_);
        if (policy_.policy) floor = core::update_floor(*policy_.policy);
    }
    if (!installed || !is_update_folder_set(*pending, *installed, *data_folder_)) {
        instance_log("pending update record rejected: paths are not update folders");
        return false;
    }
    if (core::pending_install_belongs_to(*pending, running_.version, running_.build, installed->path) &&
        (!required || pending->build >= floor)) {
        auto handed = launch_install_worker(*pending);
        if (handed) return true;
        instance_log("pending update not installed: " + handed.error());
    }
    discard_pending_files(*pending);
    return false;
}

void Updater::settle_prepared_install() {
    std::lock_guard lock(mutex_);
    std::optional<core::PendingInstall> prepared = std::exchange(prepared_, std::nullopt);
    if (!prepared) return;
    if (!data_folder_) {
        discard_pending_files(*prepared);
        return;
    }
    const std::optional<core::PendingInstall> pending = core::load_pending_install(*data_folder_);
    if (!pending || !core::same_path_components(pending->stage, prepared->stage)) discard_pending_files(*prepared);
}

} // namespace vorna::platform
