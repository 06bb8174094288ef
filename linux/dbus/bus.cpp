#include "linux/dbus/bus.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cstdint>

#include "base/thread_name.h"
#include "linux/event_loop/ping.h"
#include "linux/log/log.h"

namespace kelv::linux_platform {

std::string bus_error_text(const sdbus::Error& error) {
    return error.getMessage().empty() ? error.getName() : error.getMessage();
}

std::expected<std::unique_ptr<sdbus::IConnection>, kelv::Error> connect_bus(BusKind kind) {
    try {
        return kind == BusKind::session ? sdbus::createSessionBusConnection() : sdbus::createSystemBusConnection();
    } catch (const sdbus::Error& error) {
        return std::unexpected(kelv::Error{bus_error_text(error), {}});
    }
}

BusThread::BusThread(std::string name, BusKind kind)
    : kind_(kind), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!wake_) {
        stop_program("failed to create a D-Bus thread's wake-up descriptor: " + errno_text(errno));
    }
    thread_ = std::thread([this, name = std::move(name)] {
        vorna::base::set_thread_name(name);
        run();
    });
}

BusThread::~BusThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
    thread_.join();
}

void BusThread::post(Work work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_.get(), &one, sizeof one);
}

void BusThread::run_or_post(Work work) {
    if (std::this_thread::get_id() == thread_.get_id()) {
        run_work(work);
    } else {
        post(std::move(work));
    }
}

void BusThread::run_work(Work& work) {
    if (!connection_) {
        auto connected = connect_bus(kind_);
        if (!connected) {
            work(std::unexpected(connected.error()));
            return;
        }
        connection_ = std::move(*connected);
    }
    work(connection_.get());
}

void BusThread::on_disconnect(std::move_only_function<void()> hook) { disconnect_hooks_.push_back(std::move(hook)); }

bool BusThread::stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void BusThread::disconnect() {
    auto hooks = std::move(disconnect_hooks_);
    disconnect_hooks_.clear();
    for (auto& hook : hooks) {
        hook();
    }
    connection_.reset();
}

void BusThread::run() {
    while (true) {
        std::deque<Work> work;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            work.swap(queue_);
            stopping = stopping_;
        }
        // Work posted before the stop still runs: a release sent just before
        // its owner goes must reach the bus.
        for (auto& item : work) {
            run_work(item);
        }
        work.clear();
        if (stopping) {
            break;
        }

        pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {-1, 0, 0}};
        int timeout = -1;
        if (connection_) {
            try {
                // A blocking call reads messages ahead into the connection's queue,
                // where poll would not see them: drain before waiting.
                while (connection_->processPendingRequest()) {
                }
                const auto poll_data = connection_->getEventLoopPollData();
                fds[1] = {poll_data.fd, poll_data.events, 0};
                timeout = poll_data.getPollTimeout();
            } catch (const sdbus::Error& error) {
                log(LogLevel::debug, platform_log_target, "D-Bus connection ended: " + bus_error_text(error));
                disconnect();
            }
        }
        // Work posted since the queue was taken has written the wake-up counter,
        // so this poll returns at once for it.
        ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
        std::uint64_t counter = 0;
        (void)!::read(wake_.get(), &counter, sizeof counter);
    }
    disconnect();
}

} // namespace kelv::linux_platform
