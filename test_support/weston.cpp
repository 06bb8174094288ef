#include "test_support/weston.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "test_support/patience.h"

namespace vorna::testing {
namespace {

constexpr const char* socket_name = "vorna-weston";
constexpr int outside_margin = 64;

bool accepts_connections(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

std::expected<std::unique_ptr<Weston>, std::string> Weston::start(const std::filesystem::path& folder,
                                                                   const Options& options) {
    // Larger than the output, so the pointer can leave weston's window and come back.
    auto xvfb = Xvfb::start({.width = options.width + outside_margin, .height = options.height + outside_margin});
    if (!xvfb) {
        return std::unexpected(xvfb.error());
    }
    std::string pattern = (folder / "runtime-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || ::chmod(pattern.c_str(), 0700) != 0) {
        return std::unexpected("cannot make a private runtime folder: " + std::string(std::strerror(errno)));
    }
    const std::filesystem::path runtime = pattern;
    ChildOptions child;
    child.time_limit = std::chrono::minutes(10);
    child.extra_environment = {"DISPLAY=" + xvfb->display(), "XDG_RUNTIME_DIR=" + runtime.string()};
    auto weston = RunningChild::start({"/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--debug",
                                       "--shell=" + options.shell, std::string("--socket=") + socket_name,
                                       "--width=" + std::to_string(options.width),
                                       "--height=" + std::to_string(options.height), "--idle-time=0"},
                                      child, (folder / "weston.log").string());
    if (weston.pid() <= 0) {
        return std::unexpected("cannot start weston");
    }
    const auto deadline = std::chrono::steady_clock::now() + event_patience;
    while (!accepts_connections(runtime / socket_name)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::unexpected("weston did not open its socket; see " + (folder / "weston.log").string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::unique_ptr<Weston>(new Weston(std::move(*xvfb), runtime, std::move(weston), options.width));
}

std::vector<std::string> Weston::client_environment() const {
    return {"WAYLAND_DISPLAY=" + std::string(socket_name), "XDG_RUNTIME_DIR=" + runtime_folder_.string()};
}

std::expected<std::filesystem::path, std::string> Weston::screenshot(const std::filesystem::path& folder) const {
    ChildOptions child;
    child.extra_environment = client_environment();
    child.working_folder = folder.string();
    auto result = run_child({"weston-screenshooter"}, child);
    if (result.exit_code != 0) {
        return std::unexpected("weston-screenshooter failed: " + result.err);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("wayland-screenshot")) {
            return entry.path();
        }
    }
    return std::unexpected("weston-screenshooter wrote no picture");
}

bool Weston::click(int x, int y) const { return move_pointer(x, y) && xdotool({"click", "1"}); }

bool Weston::move_pointer(int x, int y) const {
    // Weston follows the pointer from where it entered its window; coming from
    // outside makes it start from the right place (a pointer already inside when
    // weston started moves by differences from a wrong origin).
    const std::string outside = std::to_string(width_ + outside_margin / 2);
    return run_child({"xdotool", "mousemove", outside, outside, "sleep", "0.2", "mousemove", std::to_string(x),
                      std::to_string(y), "sleep", "0.2"},
                     {.extra_environment = {"DISPLAY=" + xvfb_.display()}})
               .exit_code == 0;
}

bool Weston::xdotool(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    return run_child(arguments, {.extra_environment = {"DISPLAY=" + xvfb_.display()}}).exit_code == 0;
}

} // namespace vorna::testing
