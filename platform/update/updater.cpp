#include "platform/update/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "core/fs/bounded_read.h"
#include "core/update/package_unpacker.h"
#include "core/update/package_verification.h"
#include "core/update/platform_names.h"
#include "platform/app_env/instance_log.h"
#include "core/store/json_store.h"
#include "core/update/fetch_error.h"
#include "core/update/signed_feed.h"
#include "core/update/update_check.h"
#include "platform/app_env/data_folder.h"
#include "platform/update/curl_fetcher.h"

namespace vorna::platform {

namespace {

using Kind = core::UpdatePhase::Kind;

constexpr std::string_view policy_cache_file = "update-policy.json";
constexpr auto kept_reread_after = std::chrono::seconds(2);

std::optional<std::string> read_small_file(const std::filesystem::path& path, std::size_t limit) {
    auto bytes = core::read_regular_file(path.native(), limit, core::FinalLink::follow);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

} // namespace

std::shared_ptr<Updater> Updater::start(std::string language) {
    RunningBuild running = current_build();
    const core::DevUpdateOverrides overrides = dev_update_overrides();
    core::UpdateSources sources = core::update_sources_for_build(running.platform, overrides, built_in_update_places());
    std::optional<InstalledApp> installed = installed_app_record(running.platform);
    return create({.running = std::move(running),
                   .language = std::move(language),
                   .data_folder = data_folder(),
                   .fetcher = std::make_shared<CurlFetcher>("curl"),
                   .sources = std::move(sources),
                   .installed_app = std::move(installed)});
}

std::shared_ptr<Updater> Updater::create(UpdaterInputs inputs) {
    return std::shared_ptr<Updater>(new Updater(std::move(inputs)));
}

Updater::Updater(UpdaterInputs inputs)
    : running_(std::move(inputs.running)), language_(std::move(inputs.language)),
      data_folder_(std::move(inputs.data_folder)), fetcher_(std::move(inputs.fetcher)),
      package_tools_(std::move(inputs.package_tools)),
      sources_(std::move(inputs.sources)), installed_app_(std::move(inputs.installed_app)) {
    policy_ = {.url = sources_.policy_url, .installed_build = running_.build, .os = running_.platform.system};
    state_ = fresh_state();
    if (data_folder_) {
        if (auto cache = read_small_file(*data_folder_ / policy_cache_file, core::update_record_byte_limit))
            policy_.policy = core::read_cached_policy(*cache, policy_.url, running_.platform.system);
        state_.last_result = core::take_update_result(*data_folder_, channel_name());
        if (state_.last_result && state_.last_result->phase == core::UpdateResultPhase::rolledBack &&
            state_.last_result->start_failed)
            refused_versions_ = core::refuse_version(*data_folder_, state_.last_result->version);
        else
            refused_versions_ = core::load_refused_versions(*data_folder_);
        read_kept_record();
        prefs_ = core::load_update_prefs(*data_folder_);
    }
}

std::string_view Updater::channel_name() const {
    return running_.platform.channel == 1 ? "development" : "production";
}

core::UpdateState Updater::fresh_state() const {
    return {.phase = {.kind = sources_.configured() ? Kind::Idle : Kind::Unavailable},
            .debian = installed_app_ && installed_app_->debian};
}

void Updater::read_kept_record() const {
    kept_read_ = std::chrono::steady_clock::now();
    state_.kept.reset();
    if (!data_folder_) return;
    if (auto bytes = read_small_file(*data_folder_ / kept_record_file, core::kept_record_byte_limit))
        state_.kept = core::parse_kept_record(*bytes);
}

core::UpdateSnapshot Updater::snapshot() const {
    std::lock_guard lock(mutex_);
    if (!kept_read_ || std::chrono::steady_clock::now() - *kept_read_ >= kept_reread_after) read_kept_record();
    return {.phase = state_.phase,
            .candidate = state_.candidate,
            .releases = state_.releases,
            .notes = state_.notes,
            .installed_release_listed = state_.installed_release_listed,
            .install_start_failed = state_.install_start_failed,
            .debian = state_.debian,
            .trigger = state_.trigger,
            .last_result = state_.last_result,
            .kept = state_.kept,
            .policy = policy_,
            .prefs = prefs_,
            .platform = running_.platform,
            .version = running_.version,
            .build = running_.build,
            .installed_app_known = installed_app_.has_value()};
}

core::PolicyState Updater::policy_now() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

core::Updater::PolicyLoad Updater::load_policy() {
    core::PolicyState copy;
    bool required_before = false;
    {
        std::lock_guard lock(mutex_);
        if (policy_fetch_running_) return {};
        policy_fetch_running_ = true;
        copy = policy_;
        required_before = core::update_required(copy);
    }
    auto [cached, fetched] = core::fetch_policy(copy, *fetcher_);
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        policy_fetch_running_ = false;
        if (policy_.url == fetched.url) {
            policy_ = std::move(fetched);
            stored = true;
        }
    }
    // A failed write keeps the policy in memory only; the next start fetches again.
    if (stored && cached && data_folder_)
        (void)core::write_store_text(*data_folder_ / policy_cache_file, core::cached_policy_text(*cached));
    std::lock_guard lock(mutex_);
    return {.cached = stored ? std::move(cached) : std::nullopt,
            .gate_changed = core::update_required(policy_) != required_before};
}

std::expected<std::vector<core::Release>, std::string> Updater::verify_feed(std::string_view document) const {
    core::UpdateSources sources;
    bool debian = false;
    {
        std::lock_guard lock(mutex_);
        sources = sources_;
        debian = state_.debian;
    }
    return core::verify_feed(document, sources.keys, sources.feed_url, running_.platform.system, running_.platform.arch,
                             debian);
}

core::UpdatePhase Updater::check_now(std::uint8_t trigger) {
    core::UpdateSources sources;
    bool debian = false;
    {
        std::lock_guard lock(mutex_);
        if (!core::begin_check(state_, trigger)) return state_.phase;
        sources = sources_;
        debian = state_.debian;
    }
    (void)load_policy();
    core::PolicyState policy;
    {
        std::lock_guard lock(mutex_);
        policy = policy_;
    }

    std::shared_ptr<const std::string> feed;
    std::optional<core::ReleaseChoice> choice;
    std::optional<std::string> notes;
    if (sources.feed_url) {
        auto body = fetcher_->fetch_bytes(*sources.feed_url, "*/*", core::feed_byte_limit,
                                          core::FetchTimeLimit(core::feed_time_limit_seconds));
        if (body) {
            auto releases = core::verify_feed(*body, sources.keys, sources.feed_url, running_.platform.system,
                                              running_.platform.arch, debian);
            if (releases) {
                // A release whose app failed to confirm its start here is never offered again.
                std::erase_if(*releases, [&](const core::Release& release) {
                    return std::ranges::find(refused_versions_, release.version) != refused_versions_.end();
                });
                feed = std::make_shared<const std::string>(std::move(*body));
                choice = core::select_releases(*releases, running_.version, running_.build, core::policy_facts(policy));
                if (choice->candidate) notes = core::release_notes_text(choice->releases, language_);
            }
        }
    }

    std::lock_guard lock(mutex_);
    if (sources_ != sources) {
        // The sources were replaced during the check: its outcome belongs to the old ones.
        state_ = fresh_state();
        return state_.phase;
    }
    if (!choice) {
        state_.phase = {.kind = Kind::CheckFailed};
        return state_.phase;
    }
    last_feed_ = std::move(feed);
    state_.installed_release_listed = choice->installed_release_listed;
    if (!choice->candidate) {
        state_.phase = {.kind = core::update_required(policy_) ? Kind::Unsupported : Kind::UpToDate};
        return state_.phase;
    }
    state_.candidate = std::move(choice->candidate);
    state_.releases = std::move(choice->releases);
    state_.notes = std::move(notes);
    state_.phase = {.kind = Kind::Available};
    return state_.phase;
}

namespace {

constexpr double package_time_limit_seconds = 1200;

std::filesystem::path canonical_or_as_given(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved;
}

bool lies_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    const std::filesystem::path a = canonical_or_as_given(inner), b = canonical_or_as_given(outer);
    auto it = a.begin();
    for (const auto& part : b) {
        if (part.empty()) continue;
        if (it == a.end() || *it != part) return false;
        ++it;
    }
    return true;
}

std::expected<void, base::OsError> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    base::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return std::unexpected(base::OsError::last_os());
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(base::OsError::last_os());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::unexpected<base::OsError> failed(std::string_view text) { return std::unexpected(core::update_failure(text)); }

} // namespace

std::optional<core::PendingInstall> Updater::prepared_install() const {
    std::lock_guard lock(mutex_);
    return prepared_;
}

std::expected<void, base::OsError> Updater::verify_candidate(const core::PendingInstall& record,
                                                             const InstalledApp& installed,
                                                             const core::UpdateSources& sources) const {
    if (!data_folder_) return failed("프로필 없음");
    if (!is_update_folder_set(record, installed, *data_folder_)) return failed("앱이 만든 업데이트 폴더가 아님");
    auto feed = core::read_regular_file(feed_copy_path(record.archive).native(), core::feed_byte_limit,
                                        core::FinalLink::refuse);
    if (!feed) return std::unexpected(feed.error());
    auto releases = core::verify_feed(*feed, sources.keys, sources.feed_url, installed.platform.system,
                                      installed.platform.arch, record.installer_package);
    if (!releases) return failed(releases.error());
    auto package = core::find_release_package(*releases, record.version, record.build);
    if (!package) return std::unexpected(package.error());
    // One descriptor serves the size, the digest and the unpacking: a file
    // put in its place meanwhile is never unpacked unchecked.
    base::UniqueFd file(::open(record.archive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file) return std::unexpected(base::OsError::last_os());
    if (auto verified = core::verify_package_file(file.get(), *package); !verified) return verified;
    if (record.installer_package) return {};
    discard_pending_files({.stage = record.stage});
    if (::mkdir(record.stage.c_str(), 0700) != 0) return std::unexpected(base::OsError::last_os());
    auto root = core::unpack_package(file.get(), record.stage, installed.platform, record.version);
    if (!root) return std::unexpected(root.error());
    if (!core::same_path_components(*root, record.candidate)) return failed("후보 위치가 다름");
    const core::BuildIdentity expected =
        core::expected_build_identity(running_.version, running_.build, running_.platform, sources);
    return core::verify_unpacked_app(*root, installed.platform, expected, record.version, record.build);
}

std::expected<std::uint8_t, std::string> Updater::download_update(const DownloadPercent& progress) {
    (void)load_policy();
    std::optional<core::Release> release;
    std::optional<InstalledApp> installed;
    std::shared_ptr<const std::string> feed;
    core::UpdateSources sources;
    std::stop_source stop;
    {
        std::lock_guard lock(mutex_);
        release = core::begin_download(state_, policy_);
        if (!release) return std::uint8_t{0};
        installed = installed_app_;
        feed = last_feed_;
        sources = sources_;
        download_stop_ = stop;
    }

    std::optional<core::PendingInstall> record;
    const auto prepare = [&]() -> std::expected<void, std::string> {
        if (!feed) return std::unexpected(std::string("확인한 피드 없음"));
        if (!installed) return std::unexpected(std::string("설치된 앱 형태로 실행 중이 아님"));
        if (!release->package) return std::unexpected(std::string("묶음 없음"));
        const std::filesystem::path& install = installed->path;
        if (!install.has_filename() || !install.has_parent_path() || install.parent_path() == install)
            return std::unexpected(std::string("설치 위치"));
        if (!data_folder_) return std::unexpected(std::string("프로필 없음"));
        if (lies_inside(*data_folder_, install)) return std::unexpected(std::string("프로필이 앱 폴더 안에 있음"));
        const auto text = [](const base::OsError& error) { return error.display_text(); };
        if (!installed->debian)
            if (auto listed = core::check_file_list(install, installed->platform); !listed)
                return std::unexpected(text(listed.error()));
        const std::filesystem::path packages = *data_folder_ / "update-package";
        if (auto made = ensure_private_dir(packages); !made) return std::unexpected(text(made.error()));
        core::PendingInstall pending{.version = release->version,
                                     .build = release->build,
                                     .install = install,
                                     .archive = packages / (new_token().substr(0, 16) + ".pkg"),
                                     .installer_package = installed->debian};
        if (!installed->debian) {
            auto stage = create_unique_dir(install.parent_path(), ".vorna-update-");
            if (!stage) return std::unexpected(text(stage.error()));
            auto cache = create_unique_dir(temp_folder(), "vorna-update-");
            if (!cache) {
                (void)::rmdir(stage->c_str());
                return std::unexpected(text(cache.error()));
            }
            pending.stage = *stage;
            pending.cache = *cache;
            pending.candidate = *stage / core::package_root_name(installed->platform, release->version);
        }
        record = pending;
        if (auto copied = write_new_file(feed_copy_path(pending.archive), *feed); !copied)
            return std::unexpected(text(copied.error()));
        const std::uint64_t bytes = std::max<std::uint64_t>(release->package->bytes, 1);
        const auto report = [&](std::uint64_t size) {
            const std::uint64_t scaled = size > UINT64_MAX / 100 ? UINT64_MAX : size * 100;
            const auto percent = static_cast<std::uint8_t>(std::min<std::uint64_t>(scaled / bytes, 100));
            {
                std::lock_guard lock(mutex_);
                if (state_.phase.kind == Kind::Downloading) state_.phase.percent = percent;
            }
            if (progress) progress(percent);
        };
        if (auto downloaded = fetcher_->download_to_file(release->package->url, pending.archive,
                                                         release->package->bytes,
                                                         core::FetchTimeLimit(package_time_limit_seconds), report,
                                                         stop.get_token());
            !downloaded)
            return std::unexpected(downloaded.error().to_text());
        if (stop.stop_requested()) return std::unexpected(std::string(core::fetch_cancelled_text));
        if (auto verified = verify_candidate(pending, *installed, sources); !verified)
            return std::unexpected(text(verified.error()));
        return {};
    };
    std::expected<void, std::string> prepared = prepare();

    std::optional<core::PendingInstall> replaced;
    std::uint8_t outcome = 0;
    bool record_pending = false;
    bool cancelled = false;
    {
        std::lock_guard lock(mutex_);
        // Cancel wins until here, even over files that were ready: the
        // window said the download stops.
        download_stop_.reset();
        cancelled = stop.stop_requested();
        if (cancelled) prepared = std::unexpected(std::string(core::fetch_cancelled_text));
        replaced = std::exchange(prepared_, std::nullopt);
        if (cancelled) {
            state_.phase = {.kind = Kind::Available};
        } else if (!prepared) {
            state_.phase = {.kind = Kind::DownloadFailed};
        } else {
            state_.phase = {.kind = Kind::ReadyToInstall};
            prepared_ = record;
            if (state_.trigger == core::check_trigger_automatic && !core::update_required(policy_)) {
                outcome = 1;
                if (prefs_.optional_install == core::OptionalInstallMode::quiet && !record->installer_package) {
                    outcome = 2;
                    record_pending = true;
                }
            }
        }
    }
    if (!prepared && record) discard_pending_files(*record);
    if (replaced && (!record || replaced->archive != record->archive)) discard_pending_files(*replaced);
    if (cancelled) {
        instance_log("update download cancelled");
        return std::uint8_t{0};
    }
    if (!prepared) {
        instance_log("update prepare failed: " + prepared.error());
        return std::unexpected(prepared.error());
    }
    // A failed write leaves the update to be offered again at the next check.
    if (record_pending && data_folder_) (void)core::save_pending_install(*record, *data_folder_);
    return outcome;
}

bool Updater::cancel_download() {
    std::lock_guard lock(mutex_);
    if (!download_stop_ || state_.phase.kind != Kind::Downloading) return false;
    return download_stop_->request_stop();
}

bool Updater::auto_update_ready() const {
    std::lock_guard lock(mutex_);
    return state_.trigger == core::check_trigger_automatic && prefs_.auto_check && !core::update_required(policy_) &&
           state_.phase.kind == Kind::Available;
}

void Updater::reoffer_unfinished_install() {
    std::lock_guard lock(mutex_);
    if (state_.phase.kind != Kind::Installing) return;
    // The files are the waiting worker's to roll back; only the record goes.
    state_.phase = {.kind = state_.candidate ? Kind::Available : Kind::Idle};
    prepared_.reset();
}

std::optional<core::StoreError> Updater::set_prefs(core::UpdatePrefs prefs) {
    {
        std::lock_guard lock(mutex_);
        prefs_ = prefs;
    }
    if (!data_folder_) return std::nullopt;
    if (auto saved = core::save_update_prefs(prefs, *data_folder_); !saved) return saved.error();
    return std::nullopt;
}

UpdaterProfile Updater::profile_record() const {
    std::lock_guard lock(mutex_);
    return {.channel = std::string(channel_name()),
            .data_folder = data_folder_,
            .identity = core::expected_build_identity(running_.version, running_.build, running_.platform, sources_)};
}

bool Updater::replace_sources(core::UpdateSources sources, std::optional<InstalledApp> installed,
                              std::optional<core::PolicyState> policy) {
    if (running_.platform.channel != 1) return false;
    std::optional<core::PendingInstall> prepared;
    {
        std::lock_guard lock(mutex_);
        policy_ = policy ? std::move(*policy)
                         : core::PolicyState{.url = sources.policy_url,
                                             .installed_build = running_.build,
                                             .os = running_.platform.system};
        installed_app_ = std::move(installed);
        sources_ = std::move(sources);
        state_ = fresh_state();
        prepared = std::exchange(prepared_, std::nullopt);
    }
    if (prepared) discard_pending_files(*prepared);
    return true;
}

bool Updater::override_sources(const core::DevUpdateOverrides& overrides, std::optional<std::string> app_location) {
    std::optional<InstalledApp> installed;
    if (app_location) installed = InstalledApp{.path = *app_location, .platform = running_.platform};
    return replace_sources(core::update_sources_for_build(running_.platform, overrides, {}), std::move(installed));
}

bool Updater::use_test_endpoints(const core::UpdateSources& sources, std::optional<std::filesystem::path> install) {
    if (running_.platform.channel != 1) return false;
    std::optional<InstalledApp> installed;
    if (install) installed = InstalledApp{.path = *install, .platform = running_.platform};
    std::optional<OwnSources> own;
    {
        std::lock_guard lock(mutex_);
        if (sources == core::UpdateSources{}) {
            own = std::exchange(own_sources_, std::nullopt);
        } else if (!own_sources_) {
            // Only the first fixture's: a later one replaces test endpoints, not the run's own.
            own_sources_ = OwnSources{.sources = sources_, .installed = installed_app_, .policy = policy_};
        }
    }
    if (sources != core::UpdateSources{}) return replace_sources(sources, std::move(installed));
    if (!own) return true; // no test endpoints to remove
    // The run's own policy, as known before the fixture, holds again.
    return replace_sources(std::move(own->sources), std::move(own->installed), std::move(own->policy));
}

} // namespace vorna::platform
