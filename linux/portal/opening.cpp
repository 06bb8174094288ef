#include "linux/portal/opening.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "base/spawn_attributes.h"
#include "base/unique_fd.h"
#include "linux/dbus/bus.h"
#include "linux/event_loop/ping.h"
#include "linux/log/log.h"
#include "linux/portal/portal_names.h"

extern char** environ;

namespace kelv::linux_platform {
namespace {

constexpr const char* open_uri_interface = "org.freedesktop.portal.OpenURI";
// How long a task waits for the portal's answer: a portal asking the user to
// choose an application may take longer, and then the answer goes unheard.
constexpr auto portal_answer_limit = std::chrono::seconds(5);

struct OpenerCommand {
    const char* program;
    std::vector<std::string> leading_arguments;
};

// Never destroyed: an opener task on a detached worker may still be trying
// the openers when the program exits, after the destructors of statics ran.
const std::array<OpenerCommand, 6>& opener_commands() {
    static const auto& commands = *new std::array<OpenerCommand, 6>{{
        {"xdg-open", {}},
        {"gio", {"open"}},
        {"gnome-open", {}},
        {"kde-open6", {"--"}},
        {"kde-open5", {"--"}},
        {"kde-open", {"--"}},
    }};
    return commands;
}

void error(const std::string& message) { log(LogLevel::error, platform_log_target, message); }

struct ChildExit {
    std::optional<int> status; // the exit status, or none when a signal ended it
};

// Starts `argv` with `environment`; standard streams are inherited.
std::expected<pid_t, std::string> start_child(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& environment) {
    std::vector<char*> args;
    for (const auto& argument : argv) {
        args.push_back(const_cast<char*>(argument.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    const vorna::base::SpawnAttributes attributes;
    const int spawned = ::posix_spawnp(&pid, argv[0].c_str(), nullptr, attributes.get(), args.data(), envp.data());
    if (spawned != 0) {
        return std::unexpected(std::string(std::strerror(spawned)));
    }
    return pid;
}

// Waits for the child at most `limit`; a child still running then is left to
// run and reaped by a thread of its own whenever it ends.
std::expected<ChildExit, std::string> wait_child(pid_t pid, std::chrono::milliseconds limit) {
    const auto left_running = [&]() -> std::expected<ChildExit, std::string> {
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        return std::unexpected(std::string("it did not end within ") + std::to_string(limit.count()) + " ms");
    };
    int status = 0;
    pid_t waited = -1;
    vorna::base::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd) {
        pollfd ready{pidfd.get(), POLLIN, 0};
        int polled = 0;
        do {
            polled = ::poll(&ready, 1, static_cast<int>(limit.count()));
        } while (polled < 0 && errno == EINTR);
        if (polled == 0) return left_running();
    } else {
        // Without a process descriptor the limit is kept by asking now and then.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while ((waited = ::waitpid(pid, &status, WNOHANG)) == 0 || (waited < 0 && errno == EINTR)) {
            if (std::chrono::steady_clock::now() >= deadline) return left_running();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    while (waited <= 0) {
        waited = ::waitpid(pid, &status, 0);
        if (waited < 0 && errno != EINTR) break;
    }
    if (waited < 0) {
        return std::unexpected(errno_text(errno));
    }
    return ChildExit{WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt};
}

std::string random_token() {
    std::random_device device;
    return "kelv_" + std::to_string(device()) + std::to_string(device());
}

// Calls an OpenURI method and waits a while for its request's answer: none on
// success, else the failure's text ("cancelled" for a request the user cancelled).
template <class Target>
std::optional<std::string> call_open_uri(const char* method, const Target& target, const std::optional<std::string>& token) {
    auto connection = connect_bus(BusKind::session);
    if (!connection) {
        return connection.error().message;
    }
    try {
        const std::string handle_token = random_token();
        std::string sender = (*connection)->getUniqueName().substr(1);
        std::replace(sender.begin(), sender.end(), '.', '_');
        const std::string request_path = std::string(portal_path) + "/request/" + sender + "/" + handle_token;
        std::optional<std::uint32_t> answer;
        auto subscription = (*connection)->addMatch(
            std::string("type='signal',sender='") + portal_service +
                "',interface='org.freedesktop.portal.Request',member='Response',path='" + request_path + "'",
            [&answer](sdbus::Message& message) {
                std::uint32_t response = 2;
                try {
                    message >> response;
                } catch (const sdbus::Error&) {
                }
                answer = response;
            });
        std::map<std::string, sdbus::Variant> options{{"handle_token", sdbus::Variant(handle_token)}};
        if (token) {
            options.emplace("activation_token", sdbus::Variant(*token));
        }
        auto portal = sdbus::createProxy(**connection, portal_service, portal_path);
        portal->callMethod(method).onInterface(open_uri_interface).withArguments(std::string(), target, options);
        const auto deadline = std::chrono::steady_clock::now() + portal_answer_limit;
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            if ((*connection)->processPendingRequest()) {
                continue;
            }
            const auto poll_data = (*connection)->getEventLoopPollData();
            pollfd ready{poll_data.fd, poll_data.events, 0};
            ::poll(&ready, 1, 50);
        }
        subscription.reset();
        portal.reset();
        if (answer && *answer == 1) {
            return std::string("cancelled");
        }
        if (answer && *answer != 0) {
            return "the portal answered " + std::to_string(*answer);
        }
        return std::nullopt;
    } catch (const sdbus::Error& failure) {
        return bus_error_text(failure);
    }
}

std::filesystem::path absolute_path(const std::filesystem::path& path) {
    std::error_code ignored;
    auto absolute = std::filesystem::absolute(path, ignored);
    return absolute.empty() ? path : absolute;
}

} // namespace

std::expected<void, std::string> check_uri(std::string_view text) {
    if (text.empty()) {
        return std::unexpected(std::string("URI cannot be empty"));
    }
    const auto colon = text.find(':');
    if (text.size() == 1 || colon == std::string_view::npos || colon == 0) {
        return std::unexpected(std::string("URI must contain a scheme (e.g., file:, http:)"));
    }
    return {};
}

std::vector<std::string> child_environment(const std::optional<kelv::DisplayEnvironment>& display,
                                           const std::optional<std::string>& token) {
    std::vector<std::pair<std::string, std::optional<std::string>>> overrides;
    if (display) {
        overrides.emplace_back("WAYLAND_DISPLAY", display->wayland_display);
        overrides.emplace_back("DISPLAY", display->display);
        overrides.emplace_back("XDG_RUNTIME_DIR", display->xdg_runtime_dir);
    }
    if (token) {
        overrides.emplace_back("XDG_ACTIVATION_TOKEN", token);
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [overridden, value] : overrides) {
            replaced = replaced || name == overridden;
        }
        if (!replaced) {
            environment.emplace_back(text);
        }
    }
    for (const auto& [name, value] : overrides) {
        if (value) {
            environment.push_back(name + "=" + *value);
        }
    }
    return environment;
}

bool run_opener_commands(const std::string& target, const std::optional<std::string>& token,
                         const std::optional<kelv::DisplayEnvironment>& display, std::chrono::milliseconds time_limit) {
    // A URL never begins with "-" (its scheme starts with a letter), and the
    // openers would read such a text as an option: it goes to the portal only.
    if (target.starts_with('-')) {
        error("Failed to open " + target + ": it would be read as an option");
        return false;
    }
    const auto environment = child_environment(display, token);
    for (const auto& command : opener_commands()) {
        std::vector<std::string> argv{command.program};
        argv.insert(argv.end(), command.leading_arguments.begin(), command.leading_arguments.end());
        argv.push_back(target);
        auto pid = start_child(argv, environment);
        if (!pid) {
            error(std::string("Failed to open with ") + command.program + ": " + pid.error());
            continue;
        }
        auto exited = wait_child(*pid, time_limit);
        if (!exited) {
            error(std::string("Failed to get status from ") + command.program + ": " + exited.error());
            continue;
        }
        if (exited->status == 0) {
            return true;
        }
        error(std::string("Command ") + command.program + " exited with status: " +
              (exited->status ? std::to_string(*exited->status) : std::string("killed by a signal")));
    }
    return false;
}

void spawn_open_uri(kelv::BackgroundExecutor executor, std::string url, std::optional<std::string> token,
                    std::optional<kelv::DisplayEnvironment> display) {
    if (auto checked = check_uri(url); !checked) {
        error(checked.error());
        return;
    }
    executor
        .spawn([url = std::move(url), token = std::move(token), display = std::move(display)] {
            if (run_opener_commands(url, token, display)) {
                return;
            }
            auto failure = call_open_uri("OpenURI", url, token);
            if (failure && *failure != "cancelled") {
                error("Failed to open with dbus: " + *failure);
            }
        })
        .detach();
}

void spawn_reveal_path(kelv::BackgroundExecutor executor, std::filesystem::path path,
                       std::optional<std::string> token, std::optional<kelv::DisplayEnvironment> display) {
    // Made absolute, so that a name beginning with "-" never reads as an option.
    executor
        .spawn([path = absolute_path(path), token = std::move(token), display = std::move(display)] {
            vorna::base::UniqueFd descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            if (!descriptor) {
                error("Failed to open " + path.string() + ": " + errno_text(errno));
                return;
            }
            auto failure = call_open_uri("OpenDirectory", sdbus::UnixFd(descriptor.get()), token);
            if (!failure) {
                return;
            }
            error("Failed to open with dbus: " + *failure);
            std::error_code ignored;
            const auto folder = std::filesystem::is_directory(path, ignored) ? path : path.parent_path();
            run_opener_commands(folder.string(), token, display);
        })
        .detach();
}

void spawn_xdg_open_path(kelv::BackgroundExecutor executor, std::filesystem::path path,
                         std::optional<kelv::DisplayEnvironment> display) {
    executor
        .spawn([path = absolute_path(path), display = std::move(display)] {
            auto pid = start_child({"xdg-open", path.string()}, child_environment(display, std::nullopt));
            if (!pid) {
                error("invoking xdg-open: " + pid.error());
                return;
            }
            if (auto exited = wait_child(*pid, opener_time_limit); !exited) {
                error("invoking xdg-open: " + exited.error());
            }
        })
        .detach();
}

} // namespace kelv::linux_platform
