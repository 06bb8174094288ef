// The semantic search models installed on request: one background install
// at a time, on the thread "semantic-install" at nice 10. It checks the free
// space first, downloads every missing model file in table order, reports
// one running total over all of them, and stops when it is cancelled (the
// program's stop sequence cancels it too). Its record is process-wide: the
// windows poll `semantic_install_status` on their ticks.
//
// When an install has placed at least one file, the finished-installs count
// grows by one: a window tick that sees the count grow restarts the content
// indexing service (restart_content_indexing) so that the new models are used.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/update/component_states.h"
#include "core/update/model_table.h"
#include "platform/media/curl_download.h"
#include "platform/mounts/mount_table.h"

namespace vorna::platform {

// The install's own state; core::SemanticInstallState is the form the
// messages and the scripted steps read (see semantic_install_display_state).
struct SemanticInstallState {
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // A required outside tool cannot be run; always "curl".
    struct ToolFailed {
        std::string tool;
        bool operator==(const ToolFailed&) const = default;
    };
    // A file was not downloaded; the downloader's message.
    struct DownloadFailed {
        std::string reason;
        std::optional<base::OsError> failure; // the reason as the window says it in its language
        bool operator==(const DownloadFailed& other) const { return reason == other.reason; }
    };
    // The install thread did not start; the system's error text.
    struct PlaceFailed {
        std::string reason;
        bool operator==(const PlaceFailed&) const = default;
    };
    // Started: the missing files and the free space are being worked out.
    struct Preparing {
        bool operator==(const Preparing&) const = default;
    };
    // Bytes over all files being installed; done never exceeds total.
    struct Downloading {
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        bool operator==(const Downloading&) const = default;
    };
    // Ended without error, also when nothing was missing.
    struct Finished {
        bool operator==(const Finished&) const = default;
    };
    // need: the space required, the 512 MiB margin included.
    struct NotEnoughSpace {
        std::uint64_t need = 0;
        std::uint64_t free = 0;
        bool operator==(const NotEnoughSpace&) const = default;
    };

    std::variant<Cancelled, ToolFailed, DownloadFailed, PlaceFailed, Preparing, Downloading, Finished, NotEnoughSpace>
        value;

    // Preparing or Downloading.
    bool running() const;
    bool operator==(const SemanticInstallState&) const = default;
};

// A copy of the process-wide record.
struct SemanticInstallStatus {
    std::optional<SemanticInstallState> state; // none before the first install of the process
    std::uint64_t finished_installs = 0;       // installs that placed at least one file; only grows
    bool running() const { return state && state->running(); }
    bool operator==(const SemanticInstallStatus&) const = default;
};

// The form core's messages and the scripted steps read: Preparing is
// Checking, Downloading Running, NotEnoughSpace NoSpace, and the four
// failures Failed with Cancelled, NoTool, Network or Disk.
core::SemanticInstallState semantic_install_display_state(const SemanticInstallState& state);

// What one install works with besides the models root; tests replace the
// model set, where curl is looked for and how the free space is read.
struct SemanticInstallRun {
    std::vector<core::ModelDownload> models;
    std::span<const std::string_view> curl = curl_candidates;
    VolumeSizeProbe free_space = statvfs_size;
};

// The model set this program installs: the compiled table, or the rows of
// the development override (VORNA_DEV_COMPONENTS) with its sources. Reads
// the override's file on the first call of the process.
SemanticInstallRun default_semantic_install_run();

// Starts the install into the models root (the data folder's "explorer"
// folder). False, and nothing changed, while an install runs; true
// otherwise, also when the thread did not start (the state says PlaceFailed).
// The program's model set is taken on the install thread.
bool start_semantic_install(const std::filesystem::path& models_root);
bool start_semantic_install(const std::filesystem::path& models_root, SemanticInstallRun run);
// Sets the running install's cancel flag; nothing when none runs. The state
// turns Cancelled once the install thread notices.
void cancel_semantic_install();
SemanticInstallStatus semantic_install_status();

// Used by the install thread and its progress.
void set_semantic_install_state(SemanticInstallState state);
// Stores the end state, counts the install when it placed a file, and drops
// the cancel flag.
void finish_semantic_install(SemanticInstallState state, bool installed);

struct SemanticInstallResult {
    SemanticInstallState state;
    bool installed = false; // at least one file was placed
    bool operator==(const SemanticInstallResult&) const = default;
};

// The body of one install, blocking; the install thread runs it.
SemanticInstallResult run_semantic_install(const SemanticInstallRun& run, const std::filesystem::path& models_root,
                                           const std::atomic<bool>& cancel);

} // namespace vorna::platform
