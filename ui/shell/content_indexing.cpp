#include "ui/shell/content_indexing.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <variant>

#include "base/thread_name.h"
#include "content/indexer/capability_sync.h"
#include "content/service/stop_check.h"
#include "core/explorer_util/wall_clock.h"
#include "core/scope/root_lists.h"
#include "core/search/document_text.h"
#include "core/store/data_folder.h"
#include "core/store/store_error.h"
#include "core/stores/index_settings.h"
#include "platform/app_env/instance_log.h"
#include "platform/engine_worker/embedding_engine.h"
#include "platform/engine_worker/speech_engine.h"
#include "platform/engines/media_engines.h"
#include "platform/engines/picture_converter.h"
#include "platform/media/component_sources.h"
#include "platform/probes/power_supply.h"

namespace vorna::ui {

namespace {

using namespace std::chrono_literals;

void report(const content::ServiceEvent& event) {
    // What the user must hear of beyond the status line (a folder that
    // cannot be watched) goes to the log as well.
    if (const auto* notice = std::get_if<content::service_event::Notice>(&event)) {
        std::fprintf(stderr, "색인 서비스: %s\n", notice->message.c_str());
    }
}

std::vector<std::string> others_than(const std::vector<std::string>& folders, const std::string& folder) {
    std::vector<std::string> others;
    for (const std::string& other : folders) {
        if (other != folder) others.push_back(other);
    }
    return others;
}

} // namespace

std::shared_ptr<const content::Embedder> installed_embedder(const std::filesystem::path& models_root) {
    return platform::create_embedder(models_root, platform::active_model_table());
}

ContentIndexing::ContentIndexing(std::function<void()> before_blocking, EmbedderSource embedders)
    : before_blocking_(std::move(before_blocking)), embedders_(std::move(embedders)) {}

void ContentIndexing::start(const std::filesystem::path& data_folder, std::shared_ptr<const core::LocalFileSystem> fs) {
    if (before_blocking_) before_blocking_();
    const std::filesystem::path base = core::explorer_folder(data_folder);
    const std::filesystem::path settings_path = base / "index-settings.json";
    const auto settings = core::load_index_settings_or_default(settings_path);
    if (!settings) {
        core::print_store_failure("색인 설정을 다시 읽지 못함: ", settings.error());
        return;
    }
    std::vector<std::string> new_folders;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || service_) return;
        // No folder to keep, no service: the index file is not even made.
        if (settings->folders.empty()) {
            keep_without_folders(settings->folders);
            return;
        }
        // Folders the user added since the last start are announced when done;
        // those of an earlier session are only brought up to date.
        if (known_folders_) {
            for (const std::string& folder : settings->folders) {
                if (std::find(known_folders_->begin(), known_folders_->end(), folder) == known_folders_->end())
                    new_folders.push_back(folder);
            }
        }
    }

    auto index = content::open_content_index(base.string());
    if (!index) {
        failed(index.error().display_text());
        return;
    }
    content::IndexerContext context = content::IndexerContext::make(
        *index, std::move(fs),
        content::IndexerSettings{.exclusions = settings->exclusion_list(), .started_at = core::now_unix_secs()});
    context.text_reader = [](std::string_view path, base::UniqueFd fd, content::IndexKind) {
        return core::read_text_document(path, std::move(fd));
    };
    // The engines this machine offers; a missing one leaves its kind of content unread.
    context.text_recognizer = platform::TesseractRecognizer::detect();
    context.picture_converter = std::make_shared<platform::ImagePictureConverter>();
    bool context_has_media = false;
    if (auto tools = platform::find_ffmpeg_tools(base)) {
        context_has_media = true;
        context.media_tools = std::make_shared<platform::FfmpegMediaTools>(*tools);
        context.facts.media_available = [tools = *tools] { return platform::ffmpeg_tools_present(tools); };
        context.facts.media_state_stamp = [tools = *tools] { return platform::ffmpeg_state_stamp(tools); };
    }
    // Spoken words, when both speech models are in place; the index records the model.
    if (auto transcriber = platform::create_transcriber(base, platform::active_model_table())) {
        context.transcriber = std::move(transcriber);
        context.facts.transcriber_model = std::string(platform::speech_model_id);
    }
    // Its model id goes into the index, so rows made without it (or with
    // another model) are made again.
    std::shared_ptr<const content::Embedder> embedder = embedders_ ? embedders_(base) : nullptr;
    const std::string model_id = embedder ? embedder->model_id() : std::string(content::no_embedder_model);
    if (auto synced = content::sync_capabilities(context, embedder, model_id); !synced) {
        failed(synced.error().display_text());
        return;
    }
    content::ServiceOptions options{
        .state_folder = base.string(),
        // Indexing takes fewer workers on battery.
        .activity = std::make_shared<platform::LinuxActivityProbe>(),
        .settings_source = std::make_shared<content::SettingsFileExclusions>(settings_path.string()),
        .live = settings->live,
    };
    std::vector<std::string> initial;
    for (const std::string& folder : settings->folders) {
        if (std::find(new_folders.begin(), new_folders.end(), folder) == new_folders.end()) initial.push_back(folder);
    }

    std::lock_guard lock(mutex_);
    if (stopped_) return;
    service_.emplace(content::ContentService::start(content::ContentIndexer{std::move(context), settings->folders},
                                                    std::move(options), std::move(initial)));
    for (const std::string& folder : new_folders) {
        const content::RequestId request = content::next_request_id();
        tracker_.jobs.push_back({request, folder});
        service_->add_root(folder, request);
    }
    index_ = *index;
    embedder_ = std::move(embedder);
    media_tools_at_start_ = context_has_media;
    known_folders_ = settings->folders;
    exclusions_ = settings->exclusion_list();
    live_ = settings->live;
    tracker_.keep_folders(settings->folders);
}

void ContentIndexing::apply_settings_file(const std::filesystem::path& data_folder,
                                          std::shared_ptr<const core::LocalFileSystem> fs) {
    if (before_blocking_) before_blocking_();
    const std::filesystem::path settings_path = core::explorer_folder(data_folder) / "index-settings.json";
    const auto settings = core::load_index_settings_or_default(settings_path);
    if (!settings) {
        core::print_store_failure("색인 설정을 다시 읽지 못함: ", settings.error());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        if (service_) {
            const std::vector<std::string> before = known_folders_.value_or(std::vector<std::string>{});
            for (const std::string& folder : before) {
                if (std::find(settings->folders.begin(), settings->folders.end(), folder) == settings->folders.end())
                    service_->remove_root(folder, others_than(before, folder));
            }
            for (const std::string& folder : settings->folders) {
                if (std::find(before.begin(), before.end(), folder) != before.end()) continue;
                const content::RequestId request = content::next_request_id();
                tracker_.jobs.push_back({request, folder});
                service_->add_root(folder, request);
            }
            if (settings->exclusion_list() != exclusions_) {
                exclusions_ = settings->exclusion_list();
                service_->set_exclusions(exclusions_);
            }
            if (settings->live != live_) {
                live_ = settings->live;
                service_->set_live(live_);
            }
            known_folders_ = settings->folders;
            tracker_.keep_folders(settings->folders);
            if (settings->folders.empty()) {
                tracker_.progress = content::index_progress::NoFolders{};
            } else if (std::holds_alternative<content::index_progress::NoFolders>(tracker_.progress)) {
                tracker_.progress = content::index_progress::None{};
            }
            return;
        }
    }
    start(data_folder, std::move(fs));
}

void ContentIndexing::keep_without_folders(const std::vector<std::string>& folders) {
    tracker_.progress = content::index_progress::NoFolders{};
    known_folders_ = folders;
    tracker_.keep_folders(folders);
}

bool ContentIndexing::settle_without_folders(const std::filesystem::path& data_folder) {
    const auto settings = core::load_index_settings_or_default(core::explorer_folder(data_folder) / "index-settings.json");
    if (!settings || !settings->folders.empty()) return false;
    std::lock_guard lock(mutex_);
    if (stopped_ || service_ || restart_pending_) return false;
    keep_without_folders(settings->folders);
    return true;
}

bool ContentIndexing::reindex(const std::vector<std::string>& folders) {
    if (before_blocking_) before_blocking_();
    std::lock_guard lock(mutex_);
    if (stopped_ || !service_) return false;
    for (const std::string& folder : folders)
        tracker_.jobs.push_back({service_->request_reindex(folder, others_than(folders, folder)), folder});
    if (!folders.empty()) tracker_.progress = content::index_progress::Finding{};
    return true;
}

std::optional<std::optional<content::ContentService>> ContentIndexing::begin_restart() {
    std::lock_guard lock(mutex_);
    if (stopped_) return std::nullopt;
    if (restart_pending_) {
        restart_again_ = true;
        return std::nullopt;
    }
    restart_pending_ = true;
    std::optional<content::ContentService> old;
    if (service_) old.emplace(std::move(*service_));
    service_.reset();
    index_.reset();
    tracker_.forget_runs();
    tracker_.progress = content::index_progress::Finding{};
    return old;
}

bool ContentIndexing::end_restart() {
    std::lock_guard lock(mutex_);
    restart_pending_ = false;
    return std::exchange(restart_again_, false);
}

void ContentIndexing::shut_down(content::ContentService service) {
    if (before_blocking_) before_blocking_();
    service.shutdown(content::service_shutdown_timeout);
}

void ContentIndexing::failed(std::string message) {
    std::fprintf(stderr, "색인을 열지 못함: %s\n", message.c_str());
    std::lock_guard lock(mutex_);
    tracker_.progress = content::index_progress::Failed{std::move(message)};
}

void ContentIndexing::start_counts(std::vector<std::optional<std::string>> keys) {
    // Called with the lock held.
    for (std::optional<std::string>& key : keys) {
        if (!index_ || !tracker_.want_count(key)) continue;
        try {
            std::thread([index = index_, inbox = counts_, key]() {
                base::set_thread_name("vorna-index-stats");
                std::optional<std::uint64_t> count;
                if (auto counted = content::count_indexed_files_under(*index, key); counted && *counted >= 0)
                    count = static_cast<std::uint64_t>(*counted);
                std::lock_guard lock(inbox->mutex);
                inbox->results.emplace_back(key, count);
            }).detach();
        } catch (const std::system_error&) {
            tracker_.count_not_started(key);
        }
    }
}

IndexPoll ContentIndexing::poll(core::UiLanguage language, Clock::time_point now, std::uint64_t now_ms) {
    std::vector<std::pair<std::optional<std::string>, std::optional<std::uint64_t>>> counted;
    {
        std::lock_guard lock(counts_->mutex);
        counted.swap(counts_->results);
    }
    std::lock_guard lock(mutex_);
    IndexPoll out;
    std::vector<std::optional<std::string>> again;
    for (auto& [key, count] : counted) {
        if (tracker_.count_arrived(key, count, out.changed)) again.push_back(key);
    }
    start_counts(std::move(again));

    std::vector<content::ServiceEvent> events;
    if (service_) events = service_->take_events();
    for (const content::ServiceEvent& event : events)
        report(event);
    TickReport tick = tracker_.take_events(events, language);
    out.changed = out.changed || tick.changed;
    out.notice = std::move(tick.notice);
    start_counts(std::move(tick.counts));

    out.running = service_.has_value();
    out.pending = tracker_.pending(out.running) || restart_pending_;
    if (progress_ && service_ &&
        progress_->queue(tracker_.records(known_folders_.value_or(std::vector<std::string>{})), out.pending, now,
                         now_ms))
        out.writer = progress_;
    return out;
}

ProgressWriter ContentIndexing::heartbeat(Clock::time_point now, std::uint64_t now_ms) {
    std::lock_guard lock(mutex_);
    if (progress_ && progress_->queue(std::nullopt, false, now, now_ms)) return progress_;
    return nullptr;
}

bool ProgressWrites::queue(std::optional<std::vector<core::ProgressFolder>> folders, bool busy, Clock::time_point now,
                           std::uint64_t now_ms) {
    std::lock_guard lock(mutex_);
    // Only the newest list is worth writing, and a heartbeat after it: on a
    // disk that hangs the writes wait here, and the queue must not grow.
    if (folders) {
        queued_.clear();
    } else if (!queued_.empty() && !queued_.back().folders) {
        queued_.pop_back();
    }
    queued_.push_back({std::move(folders), busy, now, now_ms});
    return !std::exchange(draining_, true);
}

void ProgressWrites::drain() {
    for (;;) {
        std::vector<Write> writes;
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty()) {
                draining_ = false;
                return;
            }
            writes.swap(queued_);
        }
        for (Write& write : writes) {
            if (write.folders) (void)publisher_.publish(*write.folders, write.busy, write.now, write.now_ms);
            else (void)publisher_.refresh(write.now, write.now_ms);
            written_.store(publisher_.written());
        }
    }
}

void ContentIndexing::use_data_folder(const std::filesystem::path& data_folder, std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    data_folder_ = data_folder;
    // One service serves every window of the process, so one file tells its progress.
    progress_ = std::make_shared<ProgressWrites>(
        core::explorer_folder(data_folder) / core::progress_file_name(pid, core::next_progress_window_number()), pid);
}

std::optional<std::filesystem::path> ContentIndexing::data_folder() {
    std::lock_guard lock(mutex_);
    return data_folder_;
}

bool ContentIndexing::progress_written() {
    std::lock_guard lock(mutex_);
    return progress_ && progress_->written();
}

content::IndexProgress ContentIndexing::index_progress() {
    std::lock_guard lock(mutex_);
    return tracker_.progress;
}

IndexTracker ContentIndexing::tracker() {
    std::lock_guard lock(mutex_);
    return tracker_;
}

std::vector<std::string> ContentIndexing::folders() {
    std::lock_guard lock(mutex_);
    return known_folders_.value_or(std::vector<std::string>{});
}

content::SharedContentIndex ContentIndexing::search_index() {
    std::lock_guard lock(mutex_);
    return service_ ? index_ : nullptr;
}

std::shared_ptr<const content::Embedder> ContentIndexing::search_embedder() {
    std::lock_guard lock(mutex_);
    return service_ ? embedder_ : nullptr;
}

bool ContentIndexing::running() {
    std::lock_guard lock(mutex_);
    return service_.has_value() && !stopped_;
}

bool ContentIndexing::media_tools_at_start() {
    std::lock_guard lock(mutex_);
    return media_tools_at_start_;
}

std::optional<std::vector<std::string>> ContentIndexing::service_exclusions() {
    std::lock_guard lock(mutex_);
    if (!service_) return std::nullopt;
    return core::normalize_root_list(exclusions_);
}

bool ContentIndexing::stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void ContentIndexing::stop() {
    std::optional<content::ContentService> service;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        if (service_) service.emplace(std::move(*service_));
        service_.reset();
    }
    if (!service) return;
    service->shutdown(content::service_shutdown_timeout);
    platform::instance_log(std::string("content service stopped, thread finished=") +
                           (service->running() ? "false" : "true"));
}

} // namespace vorna::ui
