#include "content/service/work_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/unique_fd.h"
#include "content/indexer/folder_scan.h"
#include "content/indexer/rescan.h"
#include "content/service/service_loop.h"

namespace vorna::content {

using namespace std::chrono_literals;

BatchOptions run_settings(const ActivityProbe& activity, std::size_t processors) {
    BatchOptions options{.workers = std::max<std::size_t>(1, processors / 2)};
    // Each answer reads the power-supply files: asked once.
    const bool battery = activity.on_battery();
    if (battery || activity.should_pause()) options.workers = 1;
    if (battery) options.pause = 150ms;
    if (activity.should_pause()) options.pause = 400ms;
    return options;
}

void append_run_log(const std::optional<std::string>& log, std::string_view text) {
    if (!log) return;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const long long ms = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
    const std::string line = std::to_string(ms) + " " + std::string(text) + "\n";
    base::UniqueFd fd(::open(log->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd) return;
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t got = ::write(fd.get(), line.data() + written, line.size() - written);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        written += static_cast<std::size_t>(got);
    }
}

void ServiceLoop::run_item(WorkItem item) {
    const ActivityProbe& activity = *in.options.activity;
    const bool user_work = item.kind == root_added || item.kind == reindex_requested || item.kind == changes_missed ||
                           item.kind == roots_moved;
    // Background work waits while the machine is busy; the paths come back 3 s later.
    if (!user_work && activity.readiness() < in.options.readiness_threshold) {
        const double t = now();
        schedule.hand_back(item, t, t - settle_seconds + 3);
        std::this_thread::sleep_for(200ms);
        return;
    }
    std::shared_ptr<std::atomic<bool>> cancel;
    {
        std::lock_guard lock(in.state->mutex);
        if (in.state->state.generation == loop_generation) {
            in.state->state.cancel = std::make_shared<std::atomic<bool>>(false);
            cancel = in.state->state.cancel;
        }
    }
    // A root change is on its way: apply it first.
    if (!cancel) {
        schedule.hand_back(item, now(), now());
        return;
    }
    send_status(Working{item.root});
    follow_root_locations();

    std::vector<RequestId> answered;
    if (!item.is_batch()) {
        if (auto waiting = requests.find(item.root); waiting != requests.end()) {
            answered = std::move(waiting->second);
            requests.erase(waiting);
        }
    }
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    const BatchOptions options = run_settings(activity, processors > 0 ? static_cast<std::size_t>(processors) : 2);
    const double run_start = now();
    const std::string kind_word = item.is_batch() ? "changes" : "rebuild";
    append_run_log(in.options.run_log, "start " + kind_word + " " + item.root);

    auto progress = [events = in.events, root = item.root](const ScanProgress& report) {
        events.send(service_event::Progress{root, report});
    };
    IndexResult<ScanReport> result =
        item.is_batch()
            ? rescan_paths(in.indexer.context, item.root, std::vector<std::string>(item.paths.begin(), item.paths.end()),
                           options, *cancel, progress)
            : scan_folder(in.indexer.context, item.root, item.root, options, *cancel, progress);

    const char* outcome = !result ? "failed" : result->cancelled ? "cancelled" : "ok";
    append_run_log(in.options.run_log, "end " + kind_word + " " + outcome + " " + item.root);

    if (!result) {
        notice(result.error().display_text(), std::move(answered));
        schedule.finish(item, now());
    } else if (!result->cancelled) {
        schedule.finish(item, now());
        if (!item.is_batch()) schedule.settle(item.root, run_start, now());
        in.events.send(service_event::RunFinished{item.root, *result, std::move(answered), !item.is_batch()});
        if (live && !item.is_batch() && unwatched.contains(item.root)) watch_folder(item.root);
    } else if (roots.contains(item.root)) {
        // Cancelled: the work stays to do, and its requests keep waiting.
        if (item.is_batch())
            schedule.note_changes(item.root, {item.paths.begin(), item.paths.end()},
                                  {item.rescan.begin(), item.rescan.end()}, now());
        else
            schedule.mark(item.root, item.kind, now());
        auto& waiting = requests[item.root];
        waiting.insert(waiting.end(), answered.begin(), answered.end());
    }
}

} // namespace vorna::content
