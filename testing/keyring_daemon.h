// A real Secret Service for the keyring tests: gnome-keyring-daemon with only
// its secrets component, on the private session bus, its keyrings in a
// temporary home, the login keyring made and unlocked with a test password
// given on standard input. Stopped by its pid.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"
#include "test_support/patience.h"

extern char** environ;

namespace vorna::testing {

class KeyringDaemon {
public:
    // Needs DBUS_SESSION_BUS_ADDRESS set to the private bus.
    KeyringDaemon() {
        const auto home = folder_.make_folder("home");
        const auto runtime = folder_.make_folder("runtime");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            if (!text.starts_with("HOME=") && !text.starts_with("XDG_")) {
                environment.emplace_back(text);
            }
        }
        environment.push_back("HOME=" + home.string());
        environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
        environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "daemon.log").c_str(), O_WRONLY | O_CREAT, 0600);
        std::vector<std::string> arguments = {"gnome-keyring-daemon", "--foreground", "--components=secrets",
                                              "--unlock"};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned = ::posix_spawnp(&pid_, "gnome-keyring-daemon", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        if (spawned != 0) {
            ::close(input[1]);
            pid_ = -1;
            ADD_FAILURE() << "cannot start gnome-keyring-daemon: " << std::strerror(spawned);
            return;
        }
        const std::string password = "test keyring password";
        (void)!::write(input[1], password.data(), password.size());
        ::close(input[1]);
        // Ready once it owns the Secret Service name.
        const auto deadline = std::chrono::steady_clock::now() + event_patience;
        while (std::chrono::steady_clock::now() < deadline) {
            auto answer = run_child({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                     "string:org.freedesktop.secrets"});
            if (answer.out.find("boolean true") != std::string::npos) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "gnome-keyring-daemon did not take the Secret Service name: "
                      << read_file(folder_ / "daemon.log");
    }
    ~KeyringDaemon() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    bool ready() const { return ready_; }

private:
    TempFolder folder_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace vorna::testing
