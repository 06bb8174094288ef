// Shared by the X11 tests: a kelv app on a real X server, driven by a
// coroutine script that runs on the app's main thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kelv/app/app.h"
#include "kelv/window/window.h"
#include "linux/log/log.h"
#include "linux/platform/platform.h"
#include "linux/x11/client.h"
#include "linux/x11/window.h"
#include "test_support/child_process.h"
#include "test_support/xvfb.h"
#include "test_support/patience.h"

namespace vorna::testing {

// Log lines may come from any thread (the clipboard's server and hand-over
// threads log too): read them through contains() or snapshot() while those run.
struct LoggedLines {
    LoggedLines() {
        previous = kelv::linux_platform::set_log_sink([this](kelv::linux_platform::LogLevel level, std::string_view target, std::string_view message) {
            std::lock_guard guard(lock);
            lines.push_back(std::string(kelv::linux_platform::log_level_name(level)) + " " + std::string(target) + " " + std::string(message));
        });
    }
    ~LoggedLines() { kelv::linux_platform::set_log_sink(std::move(previous)); }
    bool contains(std::string_view text) const {
        std::lock_guard guard(lock);
        for (const auto& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> snapshot() const {
        std::lock_guard guard(lock);
        return lines;
    }
    // The lines of log targets that start with `target`: a client's background
    // threads (the desktop portal's listener) may log at any moment of a test.
    std::vector<std::string> snapshot_of(std::string_view target) const {
        std::lock_guard guard(lock);
        std::vector<std::string> kept;
        for (const auto& line : lines) {
            const auto space = line.find(' ');
            if (space != std::string::npos && std::string_view(line).substr(space + 1).starts_with(target)) kept.push_back(line);
        }
        return kept;
    }
    std::vector<std::string> lines;
    kelv::linux_platform::LogSink previous;
    mutable std::mutex lock;
};

// A test suite that shares one private X server among its tests.
class XvfbSuite : public ::testing::Test {
protected:
    static void start_server(Xvfb::Options options) {
        auto started = Xvfb::start(options);
        ASSERT_TRUE(started) << started.error();
        server() = std::make_unique<Xvfb>(std::move(*started));
    }
    static void TearDownTestSuite() { server().reset(); }
    static const std::string& display() { return server()->display(); }
    static std::unique_ptr<Xvfb>& server() {
        static std::unique_ptr<Xvfb> shared;
        return shared;
    }
};

struct AppOptions {
    bool allow_shm = true;
};

// Runs `script` inside a kelv app connected to `display`; the app quits when
// the script ends, or after 30 seconds with a test failure.
inline void run_x11_app(const std::string& display, std::function<kelv::Task<void>(kelv::App&)> script, AppOptions options = {}) {
    using kelv::linux_platform::WindowingModes;
    auto platform = std::make_unique<kelv::linux_platform::LinuxPlatform>(
        WindowingModes{WindowingModes::x11 | WindowingModes::headless});
    kelv::linux_platform::LinuxPlatform* owner = platform.get();
    owner->set_display_connector([owner, options](bool, const kelv::DisplayEnvironment& environment,
                                                  kelv::linux_platform::StartupHandover)
                                         -> std::expected<kelv::linux_platform::LinuxClient, kelv::Error> {
        auto client = kelv::linux_platform::X11Client::connect(owner->common(), owner->loop_handle(), environment, options.allow_shm);
        if (!client) {
            return std::unexpected(client.error());
        }
        return kelv::linux_platform::LinuxClient{kelv::linux_platform::ClientKind::x11, nullptr, std::move(*client)};
    });
    owner->set_startup_display_mode(kelv::DisplayModeWindowed{{.display = display}});
    kelv::App app(std::move(platform));
    app.run([&script](kelv::App& app) {
        app.foreground_executor()
            .spawn([&app, &script]() -> kelv::Task<void> {
                co_await script(app);
                app.quit();
            })
            .detach();
        app.foreground_executor()
            .spawn([&app]() -> kelv::Task<void> {
                co_await app.foreground_executor().timer(vorna::testing::event_patience);
                ADD_FAILURE() << "the X11 test script did not finish in time";
                app.quit();
            })
            .detach();
    });
}

// Polls `condition` from the main loop, which keeps handling X events meanwhile.
inline kelv::Task<bool> wait_until(kelv::App& app, std::function<bool()> condition,
                                   std::chrono::milliseconds limit = vorna::testing::event_patience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            co_return false;
        }
        co_await app.foreground_executor().timer(std::chrono::milliseconds(10));
    }
    co_return true;
}

inline kelv::Task<void> pause(kelv::App& app, std::chrono::milliseconds duration) {
    co_await app.foreground_executor().timer(duration);
}

inline kelv::linux_platform::X11Window& x11_window(kelv::App& app, kelv::WindowId id) {
    return dynamic_cast<kelv::linux_platform::X11Window&>(app.window(id)->platform_window());
}

inline bool xdotool(const std::string& display, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    auto result = run_child(arguments, {.extra_environment = {"DISPLAY=" + display}});
    if (result.exit_code != 0) {
        ADD_FAILURE() << "xdotool failed: " << result.err;
        return false;
    }
    return true;
}

} // namespace vorna::testing
