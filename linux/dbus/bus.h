// Bus connections and the threads that serve them. Every D-Bus exchange of
// the platform runs on a bus thread: it owns one connection, handles its
// incoming messages (signals, replies of asynchronous calls, calls to objects
// it exports) and runs work that other threads post to it, so neither the
// main thread nor the framework's workers ever wait on the bus.
#pragma once

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sdbus-c++/sdbus-c++.h>

#include "base/unique_fd.h"
#include "kelv/platform/error.h"

namespace kelv::linux_platform {

enum class BusKind { session, system };

// A new connection to the session or system bus; DBUS_SESSION_BUS_ADDRESS and
// DBUS_SYSTEM_BUS_ADDRESS are honoured.
std::expected<std::unique_ptr<sdbus::IConnection>, kelv::Error> connect_bus(BusKind kind);

// The text of a D-Bus failure: its message, or its name when it has none.
std::string bus_error_text(const sdbus::Error& error);

class BusThread {
public:
    using Connection = std::expected<sdbus::IConnection*, kelv::Error>;
    using Work = std::move_only_function<void(const Connection&)>;

    // Starts the thread; it connects when the first work arrives.
    BusThread(std::string name, BusKind kind);
    // Runs the disconnect hooks on the thread, drops the connection and joins.
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    // Runs `work` on the thread with the connection, connecting first when there
    // is none; when connecting fails, `work` gets the error (the next work tries again).
    void post(Work work);
    // Runs `work` at once when called on the thread itself, else posts it.
    void run_or_post(Work work);
    // On the thread: `hook` runs before the connection goes (it broke, or the
    // thread stops), the place to drop proxies and subscriptions made on it.
    void on_disconnect(std::move_only_function<void()> hook);
    // True once the thread is being stopped: a disconnect hook then sees the
    // owner going away rather than the bus.
    bool stopping();
    std::thread::id id() const { return thread_.get_id(); }

private:
    void run();
    void run_work(Work& work);
    void disconnect();

    BusKind kind_;
    vorna::base::UniqueFd wake_;
    std::mutex mutex_;
    std::deque<Work> queue_;
    bool stopping_ = false;
    // Touched on the thread only.
    std::unique_ptr<sdbus::IConnection> connection_;
    std::vector<std::move_only_function<void()>> disconnect_hooks_;
    std::thread thread_;
};

} // namespace kelv::linux_platform
