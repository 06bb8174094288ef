#include "ui/shell/content_indexing.h"

#include <chrono>
#include <cstdio>
#include <variant>

#include "content/indexer/capability_sync.h"
#include "content/index/content_index.h"
#include "content/service/stop_check.h"
#include "core/explorer_util/wall_clock.h"
#include "core/search/document_text.h"
#include "core/stores/index_settings.h"
#include "platform/app_env/instance_log.h"
#include "platform/engines/media_engines.h"
#include "platform/engines/picture_converter.h"
#include "platform/probes/power_supply.h"

namespace vorna::ui {

namespace {

using namespace std::chrono_literals;

// Events only pile up in memory until drained, so an idle second is fine.
constexpr auto event_drain_interval = 500ms;

void report(const content::ServiceEvent& event) {
    // Until the status line shows the service's progress, what the user
    // must hear of (a folder that cannot be watched) goes to the log.
    if (const auto* notice = std::get_if<content::service_event::Notice>(&event)) {
        std::fprintf(stderr, "색인 서비스: %s\n", notice->message.c_str());
    }
}

} // namespace

void ContentIndexing::start(const std::filesystem::path& data_folder,
                            std::shared_ptr<const core::LocalFileSystem> fs) {
    const std::filesystem::path base = data_folder / "explorer";
    const std::filesystem::path settings_path = base / "index-settings.json";
    const auto settings = core::load_index_settings_or_default(settings_path);
    // No folder to keep, no service: the index file is not even made.
    if (!settings || settings->folders.empty()) {
        if (settings) {
            std::lock_guard lock(mutex_);
            progress_ = content::index_progress::NoFolders{};
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || service_) return;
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
    if (auto tools = platform::find_ffmpeg_tools(base)) {
        context.media_tools = std::make_shared<platform::FfmpegMediaTools>(*tools);
        context.facts.media_available = [tools = *tools] { return platform::ffmpeg_tools_present(tools); };
        context.facts.media_state_stamp = [tools = *tools] { return platform::ffmpeg_state_stamp(tools); };
    }
    if (auto synced = content::sync_capabilities(context, nullptr, content::no_embedder_model); !synced) {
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

    std::lock_guard lock(mutex_);
    if (stopped_) return;
    service_.emplace(content::ContentService::start(content::ContentIndexer{std::move(context), settings->folders},
                                                    std::move(options), settings->folders));
}

void ContentIndexing::failed(std::string message) {
    std::fprintf(stderr, "색인을 열지 못함: %s\n", message.c_str());
    std::lock_guard lock(mutex_);
    progress_ = content::index_progress::Failed{std::move(message)};
}

std::vector<content::ServiceEvent> ContentIndexing::take_events() {
    std::lock_guard lock(mutex_);
    if (!service_) return {};
    std::vector<content::ServiceEvent> events = service_->take_events();
    for (const content::ServiceEvent& event : events) progress_ = content::next_index_progress(progress_, event);
    return events;
}

content::IndexProgress ContentIndexing::index_progress() {
    std::lock_guard lock(mutex_);
    return progress_;
}

bool ContentIndexing::running() {
    std::lock_guard lock(mutex_);
    return service_.has_value() && !stopped_;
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

void spawn_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                            std::optional<std::filesystem::path> data_folder,
                            std::shared_ptr<const core::LocalFileSystem> fs) {
    if (!data_folder) return;
    app.foreground_executor()
        .spawn([&app, indexing, folder = std::move(*data_folder), fs = std::move(fs)]() -> kelv::Task<void> {
            // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
            kelv::Task<void> started = app.background_executor().spawn([indexing, folder, fs] { indexing->start(folder, fs); });
            co_await started;
            while (indexing->running()) {
                for (const content::ServiceEvent& event : indexing->take_events()) report(event);
                co_await app.foreground_executor().timer(event_drain_interval);
            }
        })
        .detach();
}

} // namespace vorna::ui
