// Work on shares of the desktop's bridge, bounded by whether their servers
// still answer. A call into the bridge for a share whose server has stopped
// (or whose daemon has run out of connections) waits in the kernel for as
// long as that lasts, and nothing but the daemon can end that wait. So such
// work runs on a thread of its own, and a look at each share it goes to (a
// name that is not there, looked up afresh: a request to the server) runs
// beside it on another; once a look has gone unanswered for longer than the
// limit, the share has stopped answering and the work is left to its thread,
// which owns everything it touches and ends whenever the kernel lets it.
//
//   auto taken = while_shares_answer<bool>({share}, [path] { return exists(path); });
//   if (taken.end == WatchEnd::stopped_answering) ... share_stopped_answering_error()
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/fs/fs_error.h"

namespace vorna::core {

struct ShareWatch {
    std::vector<std::string> shares; // the share folders the work goes to (core/fs/desktop_bridge.h)
    // A look unanswered this long: the share has stopped answering.
    std::chrono::milliseconds limit{std::chrono::seconds(20)};
    // How often the shares are looked at, and the other reasons to stop asked.
    std::chrono::milliseconds every{std::chrono::milliseconds(200)};
};

// Whether the share still answers: starts a look at it unless one is under
// way, and is false once the one under way has gone unanswered for longer
// than `limit`. Never waits. Looks of every caller are shared: a look that
// never ends keeps its one thread, and makes every later ask false at once.
bool share_answers(const std::string& share_folder, std::chrono::milliseconds limit);

// The failure of work on a share that stopped answering: the catalog's
// share_stopped_answering, with the system's ETIMEDOUT as its code.
FsError share_stopped_answering_error();

enum class WatchEnd : std::uint8_t {
    done,              // the work returned
    stopped_answering, // a share stopped answering first
    given_up,          // the caller's reason to stop came first
};

template <class T> struct Watched {
    WatchEnd end = WatchEnd::done;
    std::optional<T> value; // when done
};

namespace share_watch_detail {
template <class T> struct Slot {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<T> value;
};
void name_work_thread();
} // namespace share_watch_detail

// Runs `work` on a thread of its own and waits for it while every share
// answers and `give_up` (asked as often as the shares are looked at) is
// false; a share known to have stopped answering already ends it before
// `work` starts. With no share, `work` runs on the calling thread. Work left to its
// thread must own all it touches: `work` is moved there, and what it
// returns then is dropped.
template <class T>
Watched<T> while_shares_answer(const ShareWatch& watch, std::function<T()> work,
                               const std::function<bool()>& give_up = {}) {
    if (watch.shares.empty()) return {WatchEnd::done, work()};
    // A share already known to have stopped gets no thread more to wait there.
    for (const std::string& share : watch.shares)
        if (!share_answers(share, watch.limit)) return {WatchEnd::stopped_answering, std::nullopt};
    auto slot = std::make_shared<share_watch_detail::Slot<T>>();
    std::thread([slot, work = std::move(work)]() mutable {
        share_watch_detail::name_work_thread();
        T value = work();
        work = nullptr; // what it holds goes with the thread, not with its waiter
        std::lock_guard lock(slot->mutex);
        slot->value = std::move(value);
        slot->ended.notify_all();
    }).detach();
    std::unique_lock lock(slot->mutex);
    for (;;) {
        if (slot->ended.wait_for(lock, watch.every, [&] { return slot->value.has_value(); }))
            return {WatchEnd::done, std::move(slot->value)};
        lock.unlock();
        WatchEnd end = WatchEnd::done;
        if (give_up && give_up()) end = WatchEnd::given_up;
        for (const std::string& share : watch.shares)
            if (end == WatchEnd::done && !share_answers(share, watch.limit)) end = WatchEnd::stopped_answering;
        lock.lock();
        if (slot->value) return {WatchEnd::done, std::move(slot->value)};
        if (end != WatchEnd::done) return {end, std::nullopt};
    }
}

} // namespace vorna::core
