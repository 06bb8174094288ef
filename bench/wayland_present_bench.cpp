// Presenting one 1280x800 frame on a Wayland window through wl_shm, on a
// private weston (pixman renderer, X11 backend inside a private Xvfb), beside
// the X11 presenting figures. A frame counts as presented once the compositor
// has taken the commit that carries it (a round trip after the commit).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <wayland-client.h>

#include "bench/private_x_server.h"
#include "linux/event_loop/event_loop.h"
#include "linux/wayland/client.h"

namespace {

using namespace kelv::linux_platform;

class PrivateWeston {
public:
    explicit PrivateWeston(const std::string& x_display) {
        char pattern[] = "/tmp/vorna-bench-weston-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            return;
        }
        runtime_ = pattern;
        const std::string display_entry = "DISPLAY=" + x_display;
        const std::string runtime_entry = "XDG_RUNTIME_DIR=" + runtime_;
        std::vector<std::string> arguments = {"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=bench",
                                              "--width=1280", "--height=800", "--idle-time=0",
                                              "--shell=kiosk-shell.so"};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        std::vector<std::string> environment{display_entry, runtime_entry};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string_view text(*entry);
            if (!text.starts_with("DISPLAY=") && !text.starts_with("XDG_RUNTIME_DIR=") &&
                !text.starts_with("WAYLAND_")) {
                environment.emplace_back(text);
            }
        }
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (::posix_spawnp(&pid_, "weston", &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        for (int tries = 0; pid_ > 0 && tries < 200 && !std::filesystem::exists(runtime_ + "/bench"); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~PrivateWeston() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
    bool running() const { return pid_ > 0 && std::filesystem::exists(runtime_ + "/bench"); }
    kelv::DisplayEnvironment environment() const {
        kelv::DisplayEnvironment environment;
        environment.wayland_display = "bench";
        environment.xdg_runtime_dir = runtime_;
        return environment;
    }

private:
    pid_t pid_ = -1;
    std::string runtime_;
};

void BM_WaylandPresentFrameShm(benchmark::State& state) {
    static vorna::bench::PrivateXServer server;
    if (!server.display()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    static PrivateWeston weston(*server.display());
    if (!weston.running()) {
        state.SkipWithError("weston did not start");
        return;
    }
    auto loop = EventLoop::create();
    auto client = WaylandClient::connect(nullptr, (*loop)->handle(), weston.environment(), StartupHandover{});
    if (!client) {
        state.SkipWithError(client.error().chain().c_str());
        return;
    }
    constexpr int width = 1280;
    constexpr int height = 800;
    auto window = (*client)->open_window(kelv::WindowId{1}, {.bounds = {{0, 0}, {width, height}}});
    wl_display* display = (*client)->connection()->display();
    wl_display_roundtrip(display); // the first configure
    auto& state_of_window = *static_cast<WaylandWindow&>(**window).state();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        // A different frame each time, as after a scroll.
        std::fill(pixels.begin(), pixels.begin() + width * 4, ++shade);
        kelv::FrameBuffer frame{width, height, width * 4, pixels.data()};
        state_of_window.draw(frame);
        if (wl_display_roundtrip(display) < 0) {
            state.SkipWithError("the connection broke");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}

BENCHMARK(BM_WaylandPresentFrameShm)->Unit(benchmark::kMillisecond);

} // namespace
