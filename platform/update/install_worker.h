// Handing a prepared install over: the plan the install worker follows and
// its start handshake, the privileged helper of a system package, and the
// reaping of what the program starts and then leaves to itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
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
    bool resume = false; // the worker finishes or undoes the recorded install instead
    // What runs the script, given its path and the plan's: /bin/sh, or a
    // shell that stops it at a chosen line.
    std::vector<std::string> shell{"/bin/sh"};

    // Writes install.json and install.sh into the cache, starts the worker
    // on /bin/sh and waits until it is ready; then records the plan in the
    // profile (install_record_file, which the worker removes once it ends)
    // and gives it the go-ahead.
    std::expected<void, std::string> launch();
};

// The plan of a handed-over install whose worker has not ended yet.
inline constexpr std::string_view install_record_file = "update-install.json";

// A plan read back from its record; nothing when a member is missing or of
// another kind, or a path the worker needs is empty.
std::optional<InstallPlan> parse_install_record(std::string_view bytes);

// Takes up an install of `install_folder` whose worker was stopped before it
// ended (killed, or the machine went down): a worker started on the
// recorded plan, once the program `pid` has ended, keeps a new version that
// confirmed its start and undoes anything short of that. False when no such
// install is recorded; a record of another installation, or whose stage is
// gone, is dropped.
std::expected<bool, std::string> resume_interrupted_install(const std::filesystem::path& profile,
                                                            const std::filesystem::path& install_folder, pid_t pid,
                                                            WorkerLimits limits = {});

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
