// Shared by the X11 tests: a kelv app on a real X server, driven by a
// coroutine script that runs on the app's main thread.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kelv/app/app.h"
#include "kelv/window/window.h"
#include "linux/log/log.h"
#include "linux/platform/platform.h"
#include "linux/x11/client.h"
#include "linux/x11/connection.h"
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

// A client whose display stops taking requests while it draws: what a client
// meets when its server dies between the client's poll and its write (libxcb
// notices a server that is already gone before writing, so killing one shows
// this only now and then). The client's connection is a socket pair whose
// other end answers the set-up with the one `server` sends, then shuts its
// receiving side. Gives what the client's flush gives.
inline std::expected<void, kelv::Error> draw_to_a_display_that_went_away(const Xvfb& server) {
    using namespace kelv::linux_platform;
    std::vector<std::uint8_t> set_up;
    {
        const XcbConnection real = adopt_xcb_connection(xcb_connect(server.display().c_str(), nullptr));
        if (const int code = xcb_connection_has_error(real.get()); code != 0) {
            return std::unexpected(describe_x11_connection_error(code));
        }
        const xcb_setup_t* reply = xcb_get_setup(real.get());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply);
        set_up.assign(bytes, bytes + 8 + std::size_t{reply->length} * 4);
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return std::unexpected(kelv::Error{"socketpair failed", {}});
    }
    const int display_end = ends[1];
    // The client's set-up request is 12 bytes when it sends no authorization.
    std::thread answer([display_end, &set_up] {
        std::uint8_t request[12];
        for (std::size_t got = 0; got < sizeof request;) {
            const ssize_t n = ::read(display_end, request + got, sizeof request - got);
            if (n <= 0) return;
            got += static_cast<std::size_t>(n);
        }
        (void)::write(display_end, set_up.data(), set_up.size());
    });
    const XcbConnection connection = adopt_xcb_connection(xcb_connect_to_fd(ends[0], nullptr));
    answer.join();
    xcb_connection_t* c = connection.get();
    if (const int code = xcb_connection_has_error(c); code != 0) {
        ::close(display_end);
        return std::unexpected(describe_x11_connection_error(code));
    }
    ::shutdown(display_end, SHUT_RD);
    const xcb_screen_t* screen = screen_at(c, 0);
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 64, 64, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const xcb_gcontext_t brush = xcb_generate_id(c);
    xcb_create_gc(c, brush, window, 0, nullptr);
    const xcb_rectangle_t all{0, 0, 64, 64};
    xcb_poly_fill_rectangle(c, window, brush, 1, &all);
    auto flushed = x11_flush(c);
    ::close(display_end);
    return flushed;
}

} // namespace vorna::testing
