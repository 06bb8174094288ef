#include "linux/platform/restart.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/spawn_attributes.h"
#include "linux/event_loop/ping.h"

extern char** environ;

namespace kelv::linux_platform {

const std::string_view relauncher_script = "\n"
                                           "            while kill -0 \"$0\" 2>/dev/null; do\n"
                                           "                sleep 0.1\n"
                                           "            done\n"
                                           "\n"
                                           "            app_path=\"$1\"\n"
                                           "            shift\n"
                                           "            \"$app_path\" \"$@\"\n"
                                           "            ";

std::vector<std::string> relauncher_command(pid_t pid, const std::filesystem::path& program,
                                            const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"/usr/bin/env", "bash", "-c", std::string(relauncher_script),
                                     std::to_string(pid), program.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::expected<void, std::string> spawn_relauncher(pid_t pid, const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments) {
    auto command = relauncher_command(pid, program, arguments);
    std::vector<char*> argv;
    for (auto& part : command) {
        argv.push_back(part.data());
    }
    argv.push_back(nullptr);

    vorna::base::SpawnAttributes attributes;
    attributes.set_own_process_group();
    pid_t child = 0;
    const int result = posix_spawn(&child, argv[0], nullptr, attributes.get(), argv.data(), environ);
    if (result != 0) {
        return std::unexpected(errno_text(result));
    }
    // The child is not waited for; it outlives this process.
    return {};
}

std::expected<std::filesystem::path, std::string> running_executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(errno_text(error.value()));
    }
    return path;
}

} // namespace kelv::linux_platform
