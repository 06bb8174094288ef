// What the Wayland client tests share: a private event loop, the recording
// compositor on a socket in a temporary folder, and a client connected to it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <wayland-client-core.h>

#include "linux/event_loop/event_loop.h"
#include "linux/wayland/client.h"
#include "test_support/temp_folder.h"
#include "testing/wayland_compositor.h"

namespace kelv::linux_platform {

class WaylandClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto loop = EventLoop::create();
        ASSERT_TRUE(loop);
        loop_ = std::move(*loop);
    }

    void start_compositor(std::vector<vorna::testing::AnnouncedGlobal> globals) {
        compositor_ = std::make_unique<vorna::testing::TestCompositor>(socket_path(), std::move(globals));
    }
    std::string socket_path() const { return (temp_ / "wayland-test").string(); }

    std::expected<std::shared_ptr<WaylandClient>, kelv::Error> connect() {
        kelv::DisplayEnvironment environment;
        environment.wayland_display = socket_path();
        return WaylandClient::connect(common_, loop_->handle(), environment, StartupHandover{});
    }

    // Waits until the compositor handled everything sent so far and its answers were dispatched.
    // Twice: requests the first round's events cause go out after its sync.
    static void sync(const std::shared_ptr<WaylandClient>& client) {
        ASSERT_GE(wl_display_roundtrip(client->connection()->display()), 0);
        ASSERT_GE(wl_display_roundtrip(client->connection()->display()), 0);
    }
    static bool contains(const std::vector<std::string>& lines, std::string_view line) {
        return std::ranges::find(lines, line) != lines.end();
    }

    vorna::testing::TempFolder temp_;
    std::unique_ptr<EventLoop> loop_;
    std::shared_ptr<LinuxCommon> common_;
    std::unique_ptr<vorna::testing::TestCompositor> compositor_;
};

// Reads what a pipe's writer sends until it closes its end, then closes ours.
inline std::string read_pipe_to_end(int fd) {
    std::string bytes;
    std::array<char, 4096> buffer;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

inline std::unique_ptr<WaylandWindow> open(WaylandClient& client, kelv::WindowParams params) {
    auto window = client.open_window(kelv::WindowId{1}, std::move(params));
    EXPECT_TRUE(window) << window.error().chain();
    return std::unique_ptr<WaylandWindow>(static_cast<WaylandWindow*>(window->release()));
}

} // namespace kelv::linux_platform
