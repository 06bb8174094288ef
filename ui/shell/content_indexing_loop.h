// What drives the process's content indexing from the main thread: its start
// and restarts (their blocking halves on the background executor), the poll
// loop that brings its progress to every window, the progress file's
// heartbeat, and the notice of a finished run.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/fs/local_file_system.h"
#include "core/stores/index_notices.h"
#include "core/text/ui_language.h"
#include "kelv/app/app.h"
#include "platform/app_env/shared_stores.h"
#include "ui/shell/content_indexing.h"

namespace vorna::ui {

// Main thread. Starts (or restarts) the service on the background executor,
// the old one shut down there first; then the poll loop runs and the windows
// redraw. Nothing while the start is held back or a restart is pending.
void restart_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                              std::optional<std::filesystem::path> data_folder,
                              std::shared_ptr<const core::LocalFileSystem> fs);
// The FFmpeg tools arrived (the caller knows they are there) while the
// service runs without them: it starts again so media files are read, its
// start looking the tools up. True when a restart began.
bool restart_index_for_media_tools(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                                   std::optional<std::filesystem::path> data_folder,
                                   std::shared_ptr<const core::LocalFileSystem> fs);
// "cmd:index": the settings file changed. A running service follows it; a
// failed or folderless start is tried again.
void reload_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                             std::optional<std::filesystem::path> data_folder,
                             std::shared_ptr<const core::LocalFileSystem> fs);
// Update Index: a running service reads the folders again as numbered runs
// whose end is announced; without one, the index starts. The requests go out
// on the background executor, then the poll loop follows them.
void reindex_content_folders(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                             std::vector<std::string> folders, std::optional<std::filesystem::path> data_folder,
                             std::shared_ptr<const core::LocalFileSystem> fs);
// Starts the poll loop unless it runs: every 120 ms while work is under way,
// every 500 ms while the service idles, until no service runs.
void start_index_poll(kelv::App& app, const std::shared_ptr<ContentIndexing>& indexing);
// The first start at launch: the progress file is published in the data
// folder, then the service starts as a restart does.
void spawn_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                            std::optional<std::filesystem::path> data_folder,
                            std::shared_ptr<const core::LocalFileSystem> fs);

// Application global: the process's indexing, which windows read.
struct ContentIndexingHost {
    std::shared_ptr<ContentIndexing> indexing;
};

// The index line every window shows (status bar, search header); none
// without a service host.
std::optional<std::string> index_status_line_of(kelv::App& app, core::UiLanguage language);

// Hands the notice over: written to VORNA_NOTIFY_LOG or shown on the desktop
// by `show`, unless permissions.json in the data folder turned such notices
// off. Whether it went out.
bool deliver_index_notice(const core::IndexNotice& notice, const std::optional<std::filesystem::path>& data_folder,
                          const platform::ShowNotification& show);
// The same on a thread of its own; the desktop shows it from the main thread.
void send_index_notice(kelv::App& app, core::IndexNotice notice, std::optional<std::filesystem::path> data_folder);

} // namespace vorna::ui
