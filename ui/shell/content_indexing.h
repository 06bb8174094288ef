// The content indexing service of the process: started off the main thread
// for the folders the saved index settings name, brought to the settings
// file when it changes, polled on the main thread for the progress every
// window shows, and stopped when the program ends. The loops that drive it
// are in content_indexing_loop.h.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/index/content_index.h"
#include "content/service/content_service.h"
#include "content/service/index_progress.h"
#include "core/fs/local_file_system.h"
#include "core/stores/progress_publisher.h"
#include "core/text/ui_language.h"
#include "ui/shell/access_question.h"
#include "ui/shell/content_indexing_tick.h"

namespace vorna::ui {

// The progress file's writes, kept in the order the polls asked for them and
// made by one writer at a time, off the main thread: a slow or hung disk
// holds neither the window nor the service's lock.
class ProgressWrites {
public:
    using Clock = std::chrono::steady_clock;

    ProgressWrites(std::filesystem::path path, std::uint32_t own_pid) : publisher_(std::move(path), own_pid) {}
    // Queues the poll's list (none: the heartbeat's rewrite of the last
    // one), in place of the waiting writes it makes needless; whether the
    // caller is to start a writer with `drain`.
    bool queue(std::optional<std::vector<core::ProgressFolder>> folders, bool busy, Clock::time_point now,
               std::uint64_t now_ms);
    // The writer: makes the queued writes in order until none is left.
    void drain();
    bool written() const { return written_.load(); }

private:
    struct Write {
        std::optional<std::vector<core::ProgressFolder>> folders;
        bool busy = false;
        Clock::time_point now;
        std::uint64_t now_ms = 0;
    };
    std::mutex mutex_;
    std::vector<Write> queued_;
    bool draining_ = false;
    std::atomic<bool> written_{false};
    core::ProgressFilePublisher publisher_; // the writer's alone
};

// A writer to start off the main thread (`writes->drain()`).
using ProgressWriter = std::shared_ptr<ProgressWrites>;

// What one poll step saw.
struct IndexPoll {
    bool changed = false; // the windows are to redraw
    bool pending = false; // follow closely (120 ms)
    bool running = false; // a service runs: keep draining
    std::optional<core::IndexNotice> notice;
    // The progress file is due to be written: its writer, to start.
    ProgressWriter writer;
};

// The embedding engine over a models root (the data folder's explorer
// folder), or none when its model is not in place. It may hash the model
// files: called off the main thread only.
using EmbedderSource = std::function<std::shared_ptr<const content::Embedder>(const std::filesystem::path&)>;

// The engine over the model table this run uses.
std::shared_ptr<const content::Embedder> installed_embedder(const std::filesystem::path& models_root);

class ContentIndexing {
  public:
    using Clock = core::ProgressFilePublisher::Clock;

    // `before_blocking` runs before every wait on the index or the service
    // thread (tests check there that it is not the main thread).
    explicit ContentIndexing(std::function<void()> before_blocking = {}, EmbedderSource embedders = installed_embedder);

    // Reads the settings, opens the index below data/explorer and starts the
    // service; folders the settings gained since the last start are index
    // jobs whose end is announced. Nothing when no folder is configured (the
    // progress says so), when a service runs or after `stop`. An index that
    // cannot be opened or checked leaves no service and the progress Failed
    // with the reason. Blocks: call it off the main thread.
    void start(const std::filesystem::path& data_folder, std::shared_ptr<const core::LocalFileSystem> fs);
    // Brings the running service to the settings file: folders added become
    // jobs, folders removed leave the index, new exclusions and the live flag
    // go to the service. Without a service, starts one. Blocks like `start`.
    void apply_settings_file(const std::filesystem::path& data_folder, std::shared_ptr<const core::LocalFileSystem> fs);

    // Update Index: the running service reads each folder again in a
    // numbered run, an index job whose end is announced; the progress shows
    // Finding. False, and nothing done, without a service. Looks the
    // folders' spelling up on disk: call it off the main thread.
    bool reindex(const std::vector<std::string>& folders);

    // Main thread, before the first start: when the settings name no folder
    // there is no service to start, and the progress says so at once (true)
    // rather than once a start off the main thread has read the same file.
    // False, and nothing done, when they name folders or cannot be read, or
    // once a service runs, a restart is pending or after `stop`.
    bool settle_without_folders(const std::filesystem::path& data_folder);

    // Main thread. Takes the service out for a restart; none, and nothing
    // done, when a restart is pending already (it is then asked to follow
    // the settings file once more when it ends). The progress shows Finding
    // until the new start reports, and the old runs are forgotten.
    std::optional<std::optional<content::ContentService>> begin_restart();
    // The restart has ended; true when a change came meanwhile that the
    // start may have read too early.
    bool end_restart();
    // Waits for a replaced service's thread; off the main thread.
    void shut_down(content::ContentService service);

    // Main thread: one step of the poll loop.
    IndexPoll poll(core::UiLanguage language, Clock::time_point now, std::uint64_t now_ms);
    // Main thread: asks for the progress file's rewrite when it is due; the
    // writer to start off the main thread when one is needed.
    ProgressWriter heartbeat(Clock::time_point now, std::uint64_t now_ms);
    // The data folder: the progress file is published in its explorer
    // folder, and its permissions.json decides on notices. Without it
    // nothing is written.
    void use_data_folder(const std::filesystem::path& data_folder, std::uint32_t pid);
    std::optional<std::filesystem::path> data_folder();
    bool progress_written();

    content::IndexProgress index_progress();
    IndexTracker tracker();
    std::vector<std::string> folders();
    // The open index while a service runs, for searches to read (the
    // service's own connection: no second writer); none otherwise.
    content::SharedContentIndex search_index();
    // The embedder the running service indexes with, for the searches to
    // embed their queries alike; none without a service or a model.
    std::shared_ptr<const content::Embedder> search_embedder();
    bool running();
    bool stopped();
    // Whether the running service was started with both FFmpeg tools.
    bool media_tools_at_start();
    // The exclusion list last handed to the running service, normalised as
    // the service keeps it; none without a service.
    std::optional<std::vector<std::string>> service_exclusions();
    // Stops the service within the standard timeout; later starts do nothing.
    void stop();

    // Poll loop and heartbeat bookkeeping, main thread only.
    bool poll_running = false;
    bool heartbeat_started = false;

  private:
    void failed(std::string message);
    // With the lock held: no folder, no service, and the progress says so.
    void keep_without_folders(const std::vector<std::string>& folders);
    void start_counts(std::vector<std::optional<std::string>> keys);

    struct CountInbox {
        std::mutex mutex;
        std::vector<std::pair<std::optional<std::string>, std::optional<std::uint64_t>>> results;
    };

    std::function<void()> before_blocking_;
    EmbedderSource embedders_;
    std::mutex mutex_;
    bool stopped_ = false;
    bool restart_pending_ = false;
    bool restart_again_ = false;
    bool media_tools_at_start_ = false;
    std::optional<content::ContentService> service_;
    content::SharedContentIndex index_;
    std::shared_ptr<const content::Embedder> embedder_;
    IndexTracker tracker_;
    // The settings' folders as last applied; none before the first read.
    std::optional<std::vector<std::string>> known_folders_;
    std::vector<std::string> exclusions_;
    bool live_ = true;
    std::optional<std::filesystem::path> data_folder_;
    std::shared_ptr<ProgressWrites> progress_;
    std::shared_ptr<CountInbox> counts_ = std::make_shared<CountInbox>();
};

} // namespace vorna::ui
