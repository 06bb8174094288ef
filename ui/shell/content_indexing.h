// The content indexing service of the process: started off the main thread
// for the folders the saved index settings name, its events drained on the
// main thread's timer, and stopped when the program ends.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "content/service/content_service.h"
#include "content/service/index_progress.h"
#include "core/fs/local_file_system.h"
#include "kelv/app/app.h"

namespace vorna::ui {

// Where the running service lives. The start runs on a worker and the stop
// on the main thread at exit, so both go through the mutex: a start that
// finishes after the stop is dropped rather than left running.
class ContentIndexing {
public:
    // Opens the index below data/explorer and starts the service there;
    // nothing when no folder is configured or the service was stopped
    // already. An index that cannot be opened or checked leaves no service
    // and the progress Failed with the reason; a later call tries again.
    // Blocks: call it off the main thread.
    void start(const std::filesystem::path& data_folder, std::shared_ptr<const core::LocalFileSystem> fs);
    // What the service reported since the last call; empty without a
    // service. The progress follows each event.
    std::vector<content::ServiceEvent> take_events();
    content::IndexProgress index_progress();
    bool running();
    // Stops the service within the standard timeout; later starts do nothing.
    void stop();

private:
    void failed(std::string message);

    std::mutex mutex_;
    bool stopped_ = false;
    std::optional<content::ContentService> service_;
    content::IndexProgress progress_;
};

// Starts the service on the background executor and drains its events on a
// timer of the main thread until it is stopped.
void spawn_content_indexing(kelv::App& app, std::shared_ptr<ContentIndexing> indexing,
                            std::optional<std::filesystem::path> data_folder,
                            std::shared_ptr<const core::LocalFileSystem> fs);

} // namespace vorna::ui
