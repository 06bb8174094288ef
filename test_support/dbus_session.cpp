#include "test_support/dbus_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>
#include "test_support/patience.h"

extern char** environ;

namespace vorna::testing {

std::expected<DbusDaemon, std::string> DbusDaemon::start(const std::filesystem::path& folder) {
    const auto config = folder / "bus.conf";
    {
        std::ofstream out(config);
        // Anyone on the machine's own user may connect, own any name and send anything.
        out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir="
            << folder.string()
            << "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               // The limits of a desktop's session bus, above the daemon's defaults.
               "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
               "  <limit name=\"max_match_rules_per_connection\">50000</limit>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
        if (!out) {
            return std::unexpected("cannot write " + config.string());
        }
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // What it reports (it cannot raise its descriptor limit, mostly) goes beside its socket.
    const auto log = (folder / "daemon.log").string();
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<std::string> arguments = {"dbus-daemon", "--config-file=" + config.string(), "--nofork",
                                          "--nopidfile", "--print-address=3"};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "dbus-daemon", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::unexpected(std::string("cannot start dbus-daemon: ") + std::strerror(spawned));
    }
    DbusDaemon daemon;
    daemon.pid_ = pid;
    std::string address;
    const auto deadline = std::chrono::steady_clock::now() + event_patience;
    while (address.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            ::close(fds[0]);
            return std::unexpected(std::string("dbus-daemon did not print its address in time"));
        }
        char buffer[256];
        const auto n = ::read(fds[0], buffer, sizeof(buffer));
        if (n <= 0) {
            ::close(fds[0]);
            return std::unexpected(std::string("dbus-daemon ended before printing its address"));
        }
        address.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    daemon.address_ = address.substr(0, address.find('\n'));
    return daemon;
}

DbusDaemon::DbusDaemon(DbusDaemon&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), address_(std::move(other.address_)) {}

DbusDaemon& DbusDaemon::operator=(DbusDaemon&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        address_ = std::move(other.address_);
    }
    return *this;
}

DbusDaemon::~DbusDaemon() { stop(); }

void DbusDaemon::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

} // namespace vorna::testing
