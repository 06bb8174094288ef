#include "ui/shell/content_indexing_loop.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <system_error>
#include <thread>

#include "core/stores/permissions.h"
#include "ui/explorer/explorer_view.h"
#include "ui/shell/about_window.h"
#include "ui/shell/windows.h"

namespace vorna::ui {

namespace {

using namespace std::chrono_literals;

// While work is under way the windows follow it closely; an idle service
// only piles its rare events up in memory, so a slower drain does.
constexpr auto busy_poll_interval = 120ms;
constexpr auto idle_poll_interval = 500ms;
constexpr auto heartbeat_interval = 5s;

std::uint64_t wall_millis() {
    return core::now_millis();
}

// The progress file is written on the background executor: its folder may
// lie on a slow disk, and the poll runs on the window's thread.
void write_progress(kelv::App& app, ProgressWriter writer) {
    if (!writer) return;
    app.background_executor().spawn([writer = std::move(writer)] { writer->drain(); }).detach();
}

void spawn_heartbeat(kelv::App& app, const std::shared_ptr<ContentIndexing>& indexing) {
    if (indexing->heartbeat_started) return;
    indexing->heartbeat_started = true;
    app.foreground_executor()
        .spawn([&app, weak = std::weak_ptr<ContentIndexing>(indexing)]() -> kelv::Task<void> {
            for (;;) {
                co_await app.foreground_executor().timer(heartbeat_interval);
                const std::shared_ptr<ContentIndexing> indexing = weak.lock();
                if (!indexing || indexing->stopped()) co_return;
                write_progress(app, indexing->heartbeat(app.foreground_executor().now(), wall_millis()));
            }
        })
        .detach();
}

} // namespace

std::optional<std::string> index_status_line_of(kelv::App& app, core::UiLanguage language) {
    const ContentIndexingHost* host = app.try_global<ContentIndexingHost>();
    if (host == nullptr || !host->indexing) return std::nullopt;
    return content::index_status_line(host->indexing->index_progress(), language);
}

bool deliver_index_notice(const core::IndexNotice& notice, const std::optional<std::filesystem::path>& data_folder,
                          const platform::ShowNotification& show) {
    return platform::append_notify_log(
        notice.title, notice.body, [&] { return core::index_completion_notified(data_folder); }, show);
}

void send_index_notice(kelv::App& app, core::IndexNotice notice, std::optional<std::filesystem::path> data_folder) {
    const kelv::ForegroundExecutor foreground = app.foreground_executor();
    platform::ShowNotification show = [&app, foreground](std::string_view title, std::string_view body) {
        // The desktop's notifications belong to the main thread.
        foreground.post([&app, request = kelv::NotificationRequest{.summary = std::string(title),
                                                                   .body = std::string(body)}]() mutable {
            app.platform().show_notification(std::move(request));
        });
        return true;
    };
    try {
        std::thread([notice = std::move(notice), data_folder = std::move(data_folder), show = std::move(show)] {
            (void)deliver_index_notice(notice, data_folder, show);
        }).detach();
    } catch (const std::system_error&) {
        std::fputs("색인 알림을 보내지 못함\n", stderr);
    }
}

void start_index_poll(kelv::App& app, const std::shared_ptr<ContentIndexing>& indexing) {
    if (indexing->poll_running) return;
    indexing->poll_running = true;
    app.foreground_executor()
        .spawn([&app, weak = std::weak_ptr<ContentIndexing>(indexing)]() -> kelv::Task<void> {
            auto interval = std::chrono::duration_cast<kelv::Duration>(busy_poll_interval);
            for (;;) {
                co_await app.foreground_executor().timer(interval);
                const std::shared_ptr<ContentIndexing> indexing = weak.lock();
                if (!indexing) co_return;
                const AboutHost* host = app.try_global<AboutHost>();
                const core::UiLanguage language = host != nullptr ? host->language : core::UiLanguage::Korean;
                IndexPoll poll = indexing->poll(language, app.foreground_executor().now(), wall_millis());
                write_progress(app, std::move(poll.writer));
                if (poll.notice) send_index_notice(app, std::move(*poll.notice), indexing->data_folder());
                if (indexing->progress_written()) spawn_heartbeat(app, indexing);
                if (!poll.pending && (!poll.running || indexing->stopped())) {
                    indexing->poll_running = false;
                    redraw_explorer_views(app);
                    co_return;
                }
                if (poll.changed) redraw_explorer_views(app);
                interval =
                    std::chrono::duration_cast<kelv::Duration>(poll.pending ? busy_poll_interval : idle_poll_interval);
            }
        })
        .detach();
}

void restart_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                              std::optional<std::filesystem::path> data_folder,
                              std::shared_ptr<const core::LocalFileSystem> fs) {
    // No data folder: no index and nothing to say.
    if (!data_folder || !index_start_allowed()) return;
    std::optional<std::optional<content::ContentService>> old = indexing->begin_restart();
    if (!old) return;
    redraw_explorer_views(app);
    app.foreground_executor()
        .spawn([&app, indexing, old = std::move(*old), folder = std::move(*data_folder),
                fs = std::move(fs)]() mutable -> kelv::Task<void> {
            // Named first: a temporary task in a co_await expression is destroyed twice by g++ 12.
            kelv::Task<void> started = app.background_executor().spawn(
                [indexing, old = std::make_shared<std::optional<content::ContentService>>(std::move(old)), folder, fs] {
                    if (*old) indexing->shut_down(std::move(**old));
                    indexing->start(folder, fs);
                });
            co_await started;
            // A change while the start ran (its settings read already) is
            // not lost: the index follows the file once more.
            if (indexing->end_restart()) reload_content_indexing(app, indexing, folder, fs);
            start_index_poll(app, indexing);
            redraw_explorer_views(app);
        })
        .detach();
}

bool restart_index_for_media_tools(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                                   std::optional<std::filesystem::path> data_folder,
                                   std::shared_ptr<const core::LocalFileSystem> fs) {
    if (!indexing || !data_folder || !indexing->running() || indexing->media_tools_at_start()) return false;
    restart_content_indexing(app, std::move(indexing), std::move(data_folder), std::move(fs));
    return true;
}

namespace {

// Hands a request to the running service on the background executor, then
// follows it from the poll loop; with no service running, or when the service
// went meanwhile (a restart, a failure), it starts one, which reads every
// folder anyway.
void ask_running_index(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                       std::optional<std::filesystem::path> data_folder,
                       std::shared_ptr<const core::LocalFileSystem> fs, std::function<bool(ContentIndexing&)> request) {
    if (!data_folder) return;
    if (!indexing->running()) {
        restart_content_indexing(app, std::move(indexing), std::move(data_folder), std::move(fs));
        return;
    }
    app.foreground_executor()
        .spawn([&app, indexing, data = std::move(*data_folder), fs = std::move(fs),
                request = std::move(request)]() -> kelv::Task<void> {
            kelv::Task<bool> sent = app.background_executor().spawn([indexing, request] { return request(*indexing); });
            if (!co_await sent) {
                restart_content_indexing(app, indexing, data, fs);
                co_return;
            }
            start_index_poll(app, indexing);
            redraw_explorer_views(app);
        })
        .detach();
}

} // namespace

void reload_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                             std::optional<std::filesystem::path> data_folder,
                             std::shared_ptr<const core::LocalFileSystem> fs) {
    std::optional<std::filesystem::path> folder = data_folder;
    ask_running_index(app, std::move(indexing), std::move(data_folder), fs,
                      [folder = std::move(folder), fs](ContentIndexing& running) {
                          if (folder) running.apply_settings_file(*folder, fs);
                          return true;
                      });
}

void reindex_content_folders(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                             std::vector<std::string> folders, std::optional<std::filesystem::path> data_folder,
                             std::shared_ptr<const core::LocalFileSystem> fs) {
    ask_running_index(app, std::move(indexing), std::move(data_folder), std::move(fs),
                      [folders = std::move(folders)](ContentIndexing& running) { return running.reindex(folders); });
}

void spawn_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                            std::optional<std::filesystem::path> data_folder,
                            std::shared_ptr<const core::LocalFileSystem> fs) {
    if (!data_folder) return;
    indexing->use_data_folder(*data_folder, static_cast<std::uint32_t>(::getpid()));
    if (!app.has_global<ContentIndexingHost>()) app.set_global(ContentIndexingHost{indexing});
    // Settings without a folder start nothing: the windows' first frames say
    // so instead of saying the index looks for documents until a start off
    // this thread has read the file.
    if (index_start_allowed() && indexing->settle_without_folders(*data_folder)) {
        start_index_poll(app, indexing);
        return;
    }
    restart_content_indexing(app, std::move(indexing), std::move(data_folder), std::move(fs));
}

} // namespace vorna::ui
