// Shared by the D-Bus tests: private buses, fake services on them, a log
// capture that bus threads may write to, and a headless platform driven by a
// coroutine script.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread_name.h"
#include "linux/dbus/bus.h"
#include "linux/log/log.h"
#include "linux/platform/platform.h"
#include "test_support/dbus_session.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"
#include "test_support/patience.h"

namespace vorna::testing {

// Log lines of every thread, as "level target message".
class SharedLog {
public:
    SharedLog() {
        previous_ = kelv::linux_platform::set_log_sink(
            [this](kelv::linux_platform::LogLevel level, std::string_view target, std::string_view message) {
                std::lock_guard lock(mutex_);
                lines_.push_back(std::string(kelv::linux_platform::log_level_name(level)) + " " + std::string(target) +
                                 " " + std::string(message));
            });
    }
    ~SharedLog() { kelv::linux_platform::set_log_sink(std::move(previous_)); }
    std::size_t count(std::string_view text) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& line : lines_) {
            n += line.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    bool contains(std::string_view text) const { return count(text) > 0; }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    kelv::linux_platform::LogSink previous_;
};

// A private session bus and a second private bus standing in as the system
// bus; the environment points at them while the fixture lives.
class PrivateBuses {
public:
    PrivateBuses() {
        auto session = DbusDaemon::start(folder_.make_folder("session"));
        auto system = DbusDaemon::start(folder_.make_folder("system"));
        if (!session || !system) {
            ADD_FAILURE() << "cannot start the private buses: " << (session ? system.error() : session.error());
            return;
        }
        session_.emplace(std::move(*session));
        system_.emplace(std::move(*system));
        env_.set("DBUS_SESSION_BUS_ADDRESS", session_->address());
        env_.set("DBUS_SYSTEM_BUS_ADDRESS", system_->address());
    }
    bool ok() const { return session_ && system_; }
    DbusDaemon& session() { return *session_; }
    DbusDaemon& system() { return *system_; }

private:
    TempFolder folder_;
    std::optional<DbusDaemon> session_;
    std::optional<DbusDaemon> system_;
    ScopedEnv env_;
};

// A fake service: its own connection and thread on a private bus. Subclasses
// set up their names and objects with `on_bus` and drop them in `stop`.
class FakeService {
public:
    explicit FakeService(kelv::linux_platform::BusKind kind) : thread_(std::make_unique<kelv::linux_platform::BusThread>("fake-service", kind)) {}
    virtual ~FakeService() = default;

    // Runs `work` on the service's thread and waits for it; false when there is no bus.
    bool on_bus(std::function<void(sdbus::IConnection&)> work) {
        std::promise<bool> done;
        thread_->post([&](const kelv::linux_platform::BusThread::Connection& connection) {
            if (!connection) {
                done.set_value(false);
                return;
            }
            try {
                work(**connection);
                done.set_value(true);
            } catch (const sdbus::Error& error) {
                ADD_FAILURE() << "fake service: " << error.getMessage();
                done.set_value(false);
            }
        });
        return done.get_future().get();
    }
    // Runs `work` on the service's thread later, without waiting (from inside a handler).
    void later(std::function<void(sdbus::IConnection&)> work) {
        thread_->post([work = std::move(work)](const kelv::linux_platform::BusThread::Connection& connection) {
            if (connection) {
                work(**connection);
            }
        });
    }
    // Registers `hook` to drop the service's objects with its connection.
    void on_disconnect(std::move_only_function<void()> hook) { thread_->on_disconnect(std::move(hook)); }

protected:
    // Subclasses call it first in their destructors, so no call reaches a half-destroyed fake.
    void stop() { thread_.reset(); }

private:
    std::unique_ptr<kelv::linux_platform::BusThread> thread_;
};

// How many threads of this process carry `name` (as the kernel keeps it).
inline int threads_named(std::string_view name) {
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string line;
            if (entry->d_name[0] != '.' && std::getline(comm, line) && line == vorna::base::thread_name_for(name)) {
                ++count;
            }
        }
        ::closedir(tasks);
    }
    return count;
}

// Runs a headless platform whose launch starts `script` on the main thread; the
// loop ends when the script does, or after `limit` with a test failure.
inline void run_platform_script(kelv::linux_platform::LinuxPlatform& platform,
                                std::function<kelv::Task<void>()> script,
                                std::chrono::milliseconds limit = vorna::testing::event_patience) {
    platform.set_startup_display_mode(kelv::DisplayModeHeadless{});
    platform.run([&] {
        platform.foreground_executor()
            .spawn([&]() -> kelv::Task<void> {
                co_await script();
                platform.quit();
            })
            .detach();
        platform.foreground_executor()
            .spawn([&platform, limit]() -> kelv::Task<void> {
                co_await platform.foreground_executor().timer(limit);
                ADD_FAILURE() << "the platform script did not finish in time";
                platform.quit();
            })
            .detach();
    });
}

// Polls `condition` from the main loop; false when `limit` passes first.
inline kelv::Task<bool> wait_for(kelv::ForegroundExecutor foreground, std::function<bool()> condition,
                                 std::chrono::milliseconds limit = vorna::testing::event_patience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            co_return false;
        }
        co_await foreground.timer(std::chrono::milliseconds(10));
    }
    co_return true;
}

} // namespace vorna::testing
