// Presenting one 1280x800 frame on an X11 window, through MIT-SHM and through
// plain PutImage requests, on a private Xvfb started for the run. A frame
// counts as presented once the server has read all of its pixels.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "linux/x11/connection.h"
#include "linux/x11/shm_presenter.h"

extern char** environ;

namespace {

using kelv::linux_platform::ShmPresenter;

// Xvfb on a display it picks itself; ended by its pid when the program ends.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const bool spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        while (spawned && number.find('\n') == std::string::npos && ::poll(&ready, 1, 15000) > 0) {
            char buffer[16];
            const auto n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        if (number.find('\n') != std::string::npos) {
            display_ = ":" + number.substr(0, number.find('\n'));
        }
    }
    ~PrivateXServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::optional<std::string>& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::optional<std::string> display_;
};

void present_frame(benchmark::State& state, bool shm) {
    static PrivateXServer server;
    if (!server.display()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    auto connection = kelv::linux_platform::adopt_xcb_connection(xcb_connect(server.display()->c_str(), nullptr));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c) != 0) {
        state.SkipWithError(("cannot connect to " + *server.display()).c_str());
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    constexpr int width = 1280;
    constexpr int height = 800;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    auto presenter = ShmPresenter::create(connection, window, screen->root_depth, shm);
    if (!presenter || presenter->path() != (shm ? ShmPresenter::Path::shm : ShmPresenter::Path::put_image)) {
        state.SkipWithError(presenter ? "the presenter could not take the asked path" : presenter.error().chain().c_str());
        return;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        // A different frame each time, as after a scroll.
        std::fill(pixels.begin(), pixels.begin() + width * 4, ++shade);
        kelv::FrameBuffer frame{width, height, width * 4, pixels.data()};
        if (!presenter->present(frame) || !presenter->finish()) {
            state.SkipWithError("presenting failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height * 4);
}

void BM_X11PresentFrameShm(benchmark::State& state) { present_frame(state, true); }
void BM_X11PresentFramePutImage(benchmark::State& state) { present_frame(state, false); }

BENCHMARK(BM_X11PresentFrameShm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_X11PresentFramePutImage)->Unit(benchmark::kMillisecond);

} // namespace
