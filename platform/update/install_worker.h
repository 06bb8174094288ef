// Handing a prepared install over: the plan the install worker follows and
// its start handshake, the privileged helper of a system package, and the
// reaping of what the program starts and then leaves to itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_env/single_instance.h"
#include "platform/mounts/child_process.h"
#include "platform/update/install_script.h"

namespace vorna::platform {

struct InstallPlan {
    pid_t pid = 0; // the running program, which must end first
    std::filesystem::path install;
    std::filesystem::path stage;
    std::filesystem::path candidate;
    std::filesystem::path profile;
    std::string token; // set by launch
    std::string version;
    std::string channel;    // "production" or "development"
    std::string executable; // relative to the installation
    std::filesystem::path trusted;        // <profile>/installed-files.sha256
    std::filesystem::path candidate_list; // <cache>/candidate-files.sha256
    std::string trusted_header;
    std::filesystem::path cache; // the worker's folder
    WorkerLimits limits;

    // Writes install.json and install.sh into the cache, starts the worker
    // on /bin/sh and waits until it is ready, then gives it the go-ahead.
    std::expected<void, std::string> launch();
};

// The compact plan in its fixed member order; a path that is not UTF-8 fails.
std::expected<std::string, std::string> install_plan_json(const InstallPlan& plan);

// "# vorna-files build=<build> install=<path>", the path's backslashes,
// line feeds and carriage returns escaped.
std::string file_list_header(std::uint64_t build, const std::filesystem::path& install);

// Closes the child's input, waits for it and lets go of everything else.
void reap_child(ChildProcess child);
// The same on a detached thread (at once when no thread can be had).
void reap_in_background(ChildProcess child);

// The roles of the program's other processes, by the running executable's name.
std::vector<InstanceRole> other_instance_roles();
std::vector<InstanceRole> other_instance_roles_of(std::string_view executable_stem);

// What the privileged helper is handed: the release and the verified feed
// copy and package in the profile's private "update-package" folder.
struct SystemPackageUpdate {
    std::string version;
    std::uint64_t build = 0;
    std::filesystem::path feed;
    std::filesystem::path package;
};

// Where the helper run finds its programs (the system's own by default) and
// how long the approval dialog may stay open.
struct SystemPackageTools {
    std::filesystem::path pkexec = "/usr/bin/pkexec";
    std::filesystem::path helper;    // empty: the system package's executable
    std::chrono::seconds patience{3600};
};

enum class PackageOutcome : std::uint8_t { installed, dismissed };

std::expected<PackageOutcome, std::string> run_system_package_update(bool development,
                                                                     const SystemPackageUpdate& update,
                                                                     const SystemPackageTools& tools = {});

} // namespace vorna::platform
