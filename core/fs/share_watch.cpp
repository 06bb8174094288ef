#include "core/fs/share_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>

#include "base/thread_name.h"
#include "core/text/text_ids.h"

namespace vorna::core {

namespace {

// A share is looked at no more often than this, however often it is asked about.
constexpr auto look_spacing = std::chrono::seconds(1);

struct Look {
    std::chrono::steady_clock::time_point started;
    std::atomic<bool> answered{false};
};

struct Looks {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Look>> by_share;
};

// Kept for the whole process: a look still waiting in the kernel at the end
// holds its own share of its record.
Looks& looks() {
    static Looks* all = new Looks;
    return *all;
}

std::atomic<std::uint64_t> look_counter{0};

// A name no one made, fresh each time: the kernel knows nothing of it, so the
// lookup goes to the share's server.
std::string unseen_name_in(const std::string& folder) {
    return folder + "/.vorna-look-" + std::to_string(::getpid()) + "-" + std::to_string(look_counter.fetch_add(1));
}

} // namespace

bool share_answers(const std::string& share_folder, std::chrono::milliseconds limit) {
    const auto now = std::chrono::steady_clock::now();
    Looks& all = looks();
    std::lock_guard lock(all.mutex);
    std::shared_ptr<Look>& latest = all.by_share[share_folder];
    if (latest && !latest->answered) return now - latest->started <= limit;
    if (latest && now - latest->started < look_spacing) return true;
    latest = std::make_shared<Look>();
    latest->started = now;
    std::thread([look = latest, path = unseen_name_in(share_folder)] {
        base::set_thread_name("vorna-look");
        struct stat st{};
        (void)::lstat(path.c_str(), &st);
        look->answered = true;
    }).detach();
    return true;
}

FsError share_stopped_answering_error() {
    FsError error = text_error(ErrorKind::Other, text::share_stopped_answering);
    error.code = ETIMEDOUT;
    return error;
}

namespace share_watch_detail {
void name_work_thread() { base::set_thread_name("vorna-on-share"); }
} // namespace share_watch_detail

} // namespace vorna::core
