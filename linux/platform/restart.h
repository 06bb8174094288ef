// Relaunching the program: a small script waits for this process to exit and
// then starts the program again with the given arguments.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelv::linux_platform {

extern const std::string_view relauncher_script;

// "/usr/bin/env bash -c <script> <pid> <program> <arguments...>"; the
// arguments never pass through the shell's parser.
std::vector<std::string> relauncher_command(pid_t pid, const std::filesystem::path& program,
                                            const std::vector<std::string>& arguments);

// Starts the relauncher in a process group of its own and does not wait for it.
std::expected<void, std::string> spawn_relauncher(pid_t pid, const std::filesystem::path& program,
                                                  const std::vector<std::string>& arguments);

// The running executable as the system reports it.
std::expected<std::filesystem::path, std::string> running_executable_path();

} // namespace kelv::linux_platform
